// The plug-in bases of a view program: the framework (window side), the data source and the
// calculator. The view launcher creates them through a view program's factories and from then on
// drives them only through these virtual operations, in the slot order given below. Nothing here
// calls into the launcher, so ChartKit and the launcher never need to link each other for them.
#pragma once

#include "chartkit/export.h"

#include "platform/win_types.h"

namespace tallyscope {
struct STallyScope;
}

namespace chartkit {

class CPermancence;

using tallyscope::STallyScope;

// The common base of the three bases; holds the launcher's record of the open view.
class CORVANE_CHARTKIT_EXPORT CTallyScopeObject {
public:
    CTallyScopeObject() = default;
    CTallyScopeObject(const CTallyScopeObject& other) = default;
    CTallyScopeObject& operator=(const CTallyScopeObject& other) = default;
    // Slot 0. The launcher deletes the objects of a view through it.
    virtual ~CTallyScopeObject();

    // Slot 1: saves or loads the object's groups (the archive's mode decides); 0 or an error.
    virtual platform::DWORD OnPermancence(CPermancence* archive) = 0;
    // Slot 2: the framework's second pass (its frame group); the launcher calls it on the
    // framework only.
    virtual platform::DWORD OnPermancence1(CPermancence* archive) = 0;
    // Slot 3: remembers the view and returns 0; the parent window is not kept.
    virtual platform::DWORD OnAttach(STallyScope* view, platform::HWND parent);
    // Slot 4: true when the object may be destroyed now.
    virtual bool OnIsDestroyTallyScope() = 0;
    // Slot 5: the object's last call before it is deleted.
    virtual void OnDestroyTallyScope() = 0;

    STallyScope* GetTallyScope() const { return m_view; }

protected:
    STallyScope* m_view = nullptr;  // null until attached
};

// The framework: the view's window and commands.
class CORVANE_CHARTKIT_EXPORT CTallyScopeFramework : public CTallyScopeObject {
public:
    // States of the launcher's destroy protocol, kept in m_destroyState.
    static constexpr platform::DWORD kDestroyIdle = 0;      // nothing asked
    static constexpr platform::DWORD kDestroyDeferred = 1;  // agreed, but a major function ran
    static constexpr platform::DWORD kDestroyAsking = 2;    // the objects are being asked
    static constexpr platform::DWORD kDestroyAgreed = 3;    // all objects agreed

    CTallyScopeFramework() = default;
    CTallyScopeFramework(const CTallyScopeFramework& other) = default;
    CTallyScopeFramework& operator=(const CTallyScopeFramework& other) = default;
    ~CTallyScopeFramework() override;

    // Slot 6: creates and shows the view's window; newView is true for a view made by the wizard.
    virtual platform::DWORD OnAttach2(STallyScope* view, platform::HWND parent, bool newView) = 0;
    // Slot 7: the last call before the objects are destroyed.
    virtual void OnDestroyTallyScopeReady() = 0;
    // Slot 8: the platform window of the view's top-level frame, or 0.
    virtual platform::HWND GetTallyScopeHandle() = 0;
    // Slot 9: true while a long operation (polling, recording) holds the view.
    virtual bool IsMajorFunctionStarted() = 0;
    // Slot 10: marks the view as changed.
    virtual void SetModify() = 0;

    // Written by the launcher's destroy protocol only; the framework refuses commands while it is
    // not kDestroyIdle.
    platform::DWORD m_destroyState = kDestroyIdle;
};

// The data source: the device fields of the view.
class CORVANE_CHARTKIT_EXPORT CTallyScopeSource : public CTallyScopeObject {
public:
    CTallyScopeSource() = default;
    CTallyScopeSource(const CTallyScopeSource& other) = default;
    CTallyScopeSource& operator=(const CTallyScopeSource& other) = default;
    ~CTallyScopeSource() override;

    // Slot 6: the view program's input wizard for a new view; 0 when the user confirmed it.
    virtual platform::DWORD OnInputWizard() = 0;
};

// The calculator: the values the displays show. Adds nothing to the common base.
class CORVANE_CHARTKIT_EXPORT CTallyScopeCalculator : public CTallyScopeObject {
public:
    CTallyScopeCalculator() = default;
    CTallyScopeCalculator(const CTallyScopeCalculator& other) = default;
    CTallyScopeCalculator& operator=(const CTallyScopeCalculator& other) = default;
    ~CTallyScopeCalculator() override;
};

}  // namespace chartkit
