// The control's two automation faces over one state.
#include "rangeselect/control.h"

#include "rangeselect/properties.h"
#include "rangeselect/texts.h"

#include "automation/dispatch.h"
#include "automation/member_table.h"

#include <memory>
#include <mutex>
#include <optional>

namespace outside::rangeselect {
namespace {

using automation::Call;
using automation::DispatchObject;
using automation::DispatchPtr;
using automation::FAILED;
using automation::HRESULT;
using automation::MemberTable;
using automation::S_OK;
using automation::Variant;

// Serves the control's properties and methods to automation callers through two objects that share
// one ControlState. The property object receives the carrier in SetCarrier and hands out the
// methods object as Object; both load the values from the carrier's Text on first need and then
// work on the copy in memory. A changed value is written back at once, as the whole packed text.
// Events go to the one sink given to Advise, and moves, resizes and deletion are noticed only when
// CheckCarrier is called. The dialog is a replaceable function behind a mutex.
constexpr const char* kSource = "TolExcelOcx.RangeSelectInfo";
// 380 is 0x17C, so the combined code is 0x800A017C.
constexpr HRESULT kControlError = automation::makeCode(0x800A0000u | 380u);  // invalid value

// Guards g_presenter, which is shared by all controls in the process. An empty presenter means
// that no dialog can be shown.
std::mutex g_presenterMutex;
PropertyDialogPresenter g_presenter;

// What the control last saw of its carrier.
struct CarrierLook {
    std::string topLeft, bottomRight;
    double width = 0, height = 0;
    bool operator==(const CarrierLook&) const = default;
};

// Held by shared_ptr from both faces, so a methods object stays usable after the property object
// is released.
struct ControlState {
    DispatchPtr site;
    std::optional<PropertySet> values;  // read once from the carrier
    DispatchPtr sink;
    // Empty until a look succeeds; without it there is nothing to compare with and no move or
    // resize is raised.
    std::optional<CarrierLook> lastLook;
    // Once set, checkCarrier returns at once, so the deletion event is raised a single time.
    bool deleteRaised = false;

    // The properties, read from the carrier on first use. A new carrier (empty text) starts with
    // the initial values and the next group number of its book, written at once.
    HRESULT load(Call& call) {
        if (values) return S_OK;
        // Without a carrier the control works from the initial values, in memory only.
        if (!site) {
            values = PropertySet::initial();
            return S_OK;
        }
        Variant text;
        automation::ErrorInfo error;
        if (HRESULT hr = automation::getProperty(site.get(), "Text", &text, &error); FAILED(hr))
            return call.raise(kSource, error.description.empty() ? "the carrier cannot be read"
                                                                 : error.description, hr);
        PropertySet set = PropertySet::parse(text.asText());
        if (set.empty()) {
            set = PropertySet::initial();
            set.setInteger(*findProperty(kGroupInOrder), highestGroupInOrder() + 1);
            // Has to be set before store, which packs the member and not the local set.
            values = set;
            return store(call);
        }
        values = std::move(set);
        return S_OK;
    }

    // Writes all lines, not just the changed one. Without a carrier this succeeds and does
    // nothing.
    HRESULT store(Call& call) {
        if (!site) return S_OK;
        automation::ErrorInfo error;
        HRESULT hr = automation::putProperty(site.get(), "Text", Variant(values->pack()), &error);
        if (FAILED(hr))
            return call.raise(kSource, error.description.empty() ? "the carrier cannot be written"
                                                                 : error.description, hr);
        return S_OK;
    }

    // Finds the largest group number among the carriers of the book, or 0 if there are none or the
    // count cannot be read. With stored numbers 1, 3 and a damaged one the result is 3, and load
    // gives the new control 4.
    int32_t highestGroupInOrder() {
        Variant count;
        if (FAILED(automation::getProperty(site.get(), "BookCarrierCount", &count))) return 0;
        int32_t n = 0, highest = 0;
        count.toI4(&n);
        // The carriers are counted from 1. One whose text cannot be fetched is passed over, so it
        // does not stop a new control from being set up.
        for (int32_t i = 1; i <= n; ++i) {
            Variant text;
            if (FAILED(automation::callMethod(site.get(), "BookCarrierText", {Variant(i)}, &text)))
                continue;
            // A carrier with empty text has no line for the number and so yields the initial 0,
            // which does not raise the maximum.
            const std::optional<int32_t> order =
                PropertySet::parse(text.asText()).integer(*findProperty(kGroupInOrder));
            if (order && *order > highest) highest = *order;
        }
        return highest;
    }

    // The sink's result is ignored, so a failing handler does not fail the method that raised the
    // event.
    void raise(const char* event) {
        if (sink) automation::callMethod(sink.get(), event, {});
    }

    // Gives a complete look or none: one failed read drops the whole, so that half-filled data is
    // not taken for a move or resize. Needs a site; the callers see to that.
    std::optional<CarrierLook> look() {
        CarrierLook now;
        Variant v;
        if (FAILED(automation::getProperty(site.get(), "TopLeftCell", &v))) return std::nullopt;
        now.topLeft = v.asText();
        if (FAILED(automation::getProperty(site.get(), "BottomRightCell", &v))) return std::nullopt;
        now.bottomRight = v.asText();
        if (FAILED(automation::getProperty(site.get(), "Width", &v))) return std::nullopt;
        v.toDouble(&now.width);
        if (FAILED(automation::getProperty(site.get(), "Height", &v))) return std::nullopt;
        v.toDouble(&now.height);
        return now;
    }

    // A carrier that cannot answer, or answers with something that is no truth value, counts as
    // gone.
    bool carrierExists() {
        Variant exists;
        bool value = false;
        return !FAILED(automation::getProperty(site.get(), "Exists", &exists)) &&
               !FAILED(exists.toBool(&value)) && value;
    }

    // Raises the events of what changed since the last look.
    void checkCarrier() {
        if (!site || deleteRaised) return;
        if (!carrierExists()) {
            // Set before the event, so that a sink calling CheckCarrier from its handler does not
            // get the event again.
            deleteRaised = true;
            raise("GotDeleteOCXMessage");
            return;
        }
        const std::optional<CarrierLook> now = look();
        // The previous look is kept, so a change is still found at the next successful check.
        if (!now) return;
        if (lastLook && !(*now == *lastLook)) {
            // One event per check, and size comes first: a carrier that went from B2 to C3 and
            // also grew from 100 to 120 wide raises only the resize event.
            if (now->width != lastLook->width || now->height != lastLook->height)
                raise("GotResizeMessage");
            else
                raise("GotMoveMessage");
        }
        // Also stores the first successful look, which raises nothing and serves as the baseline.
        lastLook = now;
    }
};

// ---- The methods face: the control's own Object -------------------------------------------
class RangeSelectMethods : public DispatchObject<RangeSelectMethods> {
public:
    explicit RangeSelectMethods(std::shared_ptr<ControlState> state) : m_state(std::move(state)) {}

    static const MemberTable<RangeSelectMethods>& memberTable() {
        static const auto table =
            MemberTable<RangeSelectMethods>(kSource)
                .method("ShowPropertyDlg", {},
                        [](RangeSelectMethods& s, Call& c) { return s.showPropertyDlg(c); })
                .method("DataChangeOCX", {},
                        [](RangeSelectMethods& s, Call& c) {
                            // Loading first means that a carrier that cannot be read is reported
                            // to the caller and no event is raised.
                            if (HRESULT hr = s.m_state->load(c); FAILED(hr)) return hr;
                            s.m_state->raise("GotUpdateDataMessage");
                            return S_OK;
                        })
                .method("Get_DeviceTypeString", {"?Kind"},
                        [](RangeSelectMethods& s, Call& c) {
                            return s.kindText(c, "DeviceType", &deviceTypeText);
                        })
                .method("Get_WriteDataTypeString", {"?Kind"},
                        [](RangeSelectMethods& s, Call& c) {
                            return s.kindText(c, "WriteDataType", &writeDataTypeText);
                        })
                .method("Get_WriteMethodString", {"?Kind"},
                        [](RangeSelectMethods& s, Call& c) {
                            return s.kindText(c, "WriteMethod", &writeMethodText);
                        })
                .method("Advise", {"Sink"},
                        [](RangeSelectMethods& s, Call& c) {
                            const Variant& sink = c.value(0);
                            // An argument that is not an object clears the sink, which ends the
                            // events.
                            s.m_state->sink = sink.type() == automation::VarType::Object
                                                  ? sink.asObject()
                                                  : DispatchPtr();
                            // What the sink sees changed is measured from now on.
                            if (s.m_state->site) s.m_state->lastLook = s.m_state->look();
                            return S_OK;
                        })
                .method("CheckCarrier", {}, [](RangeSelectMethods& s, Call&) {
                    s.m_state->checkCarrier();
                    return S_OK;
                });
        return table;
    }

private:
    // -1 (or no argument): the text of the control's own setting.
    HRESULT kindText(Call& call, const char* property, std::string (*text)(int32_t)) {
        int32_t kind = -1;
        if (!call.isMissing(0))
            if (HRESULT hr = call.i4(0, &kind); FAILED(hr)) return hr;
        // Only this case needs the carrier; a kind given by the caller is turned into text without
        // loading anything.
        if (kind == -1) {
            if (HRESULT hr = m_state->load(call); FAILED(hr)) return hr;
            const std::optional<int32_t> value = m_state->values->integer(*findProperty(property));
            if (!value) return call.raise(kSource, std::string("damaged value of ") + property,
                                          kControlError);
            kind = *value;
        }
        call.result() = Variant(text(kind));
        return S_OK;
    }

    HRESULT showPropertyDlg(Call& call) {
        PropertyDialogPresenter presenter;
        {
            // The presenter is copied under the lock and called after its release. A modal dialog
            // can stay open for long, and holding the lock would block setPropertyDialogPresenter
            // until it closes.
            std::lock_guard lock(g_presenterMutex);
            presenter = g_presenter;
        }
        if (!presenter)
            return call.raise(kSource, "the property dialog needs a display",
                              automation::E_NOTIMPL);
        if (HRESULT hr = m_state->load(call); FAILED(hr)) return hr;
        // The dialog edits this separate model, so Cancel leaves the control's values as they
        // were.
        PropertyDialogModel model(*m_state->values);
        const bool ok = presenter(model);
        // The order matters: apply runs only after OK, and the carrier is written only if apply
        // changed something.
        if (ok && model.apply(*m_state->values)) {
            if (HRESULT hr = m_state->store(call); FAILED(hr)) return hr;
        }
        // Raised on every OK that gets this far, even with nothing changed, but not after a failed
        // store.
        if (ok) m_state->raise("GotUpdateDataMessage");
        call.result() = Variant(int32_t(ok ? 1 : 0));
        return S_OK;
    }

    std::shared_ptr<ControlState> m_state;
};

// ---- The property face ------------------------------------------------------------------------
class RangeSelectInfo : public DispatchObject<RangeSelectInfo> {
public:
    RangeSelectInfo() : m_state(std::make_shared<ControlState>()) {}

    static const MemberTable<RangeSelectInfo>& memberTable() {
        static const MemberTable<RangeSelectInfo> table = [] {
            auto t = MemberTable<RangeSelectInfo>(kSource)
                         .method("SetCarrier", {"Site"},
                                 [](RangeSelectInfo& s, Call& c) {
                                     const Variant& site = c.value(0);
                                     if (site.type() != automation::VarType::Object)
                                         return c.raise(kSource, "no carrier", automation::E_INVALIDARG);
                                     s.m_state->site = site.asObject();
                                     // Drops what was read from the former carrier; the next
                                     // access loads from the new one.
                                     s.m_state->values.reset();
                                     // Takes the baseline now, so that the first CheckCarrier
                                     // compares with the state at placement.
                                     s.m_state->lastLook = s.m_state->look();
                                     return S_OK;
                                 })
                         .get("Object", [](RangeSelectInfo& s, Call& c) {
                             // Each read of Object makes a new methods object over the same state,
                             // so a sink or value set through one is seen by the others.
                             c.result() = Variant(
                                 automation::makeObject<RangeSelectMethods>(s.m_state));
                             return S_OK;
                         });
            // Every row of the property table becomes a readable and writable member, so a new row
            // needs no code here.
            for (const PropertyInfo& p : propertyTable()) {
                // The handlers keep this pointer after the loop, which works because the table is
                // static and its rows do not move.
                const PropertyInfo* info = &p;
                auto next = std::move(t).property(
                    p.name, [info](RangeSelectInfo& s, Call& c) { return s.read(c, *info); },
                    [info](RangeSelectInfo& s, Call& c) { return s.write(c, *info); });
                // The builder call consumed t, so the result is moved back before the next
                // property is added.
                t = std::move(next);
            }
            return t;
        }();
        return table;
    }

private:
    HRESULT read(Call& call, const PropertyInfo& info) {
        if (HRESULT hr = m_state->load(call); FAILED(hr)) return hr;
        if (info.kind == PropertyKind::Integer) {
            const std::optional<int32_t> value = m_state->values->integer(info);
            // A damaged value is reported as an error here, whereas the dialog falls back to the
            // initial value.
            if (!value) return damaged(call, info);
            call.result() = Variant(*value);
        } else {
            const std::optional<std::string> value = m_state->values->text(info);
            if (!value) return damaged(call, info);
            call.result() = Variant(*value);
        }
        return S_OK;
    }

    // Stores a value only if it differs from the current one. A missing line reads as its initial
    // value, so writing that same value adds no line and does not touch the carrier.
    HRESULT write(Call& call, const PropertyInfo& info) {
        if (HRESULT hr = m_state->load(call); FAILED(hr)) return hr;
        std::string text;
        if (info.kind == PropertyKind::Integer) {
            int32_t value = 0;
            if (HRESULT hr = call.putValue().toI4(&value); FAILED(hr)) return hr;
            // A damaged value reads as empty and equals no number, so writing any number replaces
            // the damaged line.
            if (m_state->values->integer(info) == value) return S_OK;
            m_state->values->setInteger(info, value);
        } else {
            if (HRESULT hr = call.putValue().toText(&text); FAILED(hr)) return hr;
            if (m_state->values->text(info) == text) return S_OK;
            m_state->values->set(info, text);
        }
        return m_state->store(call);
    }

    static HRESULT damaged(Call& call, const PropertyInfo& info) {
        return call.raise(kSource, std::string("the stored value of ") + info.name + " is damaged",
                          kControlError);
    }

    std::shared_ptr<ControlState> m_state;
};

}  // namespace

PropertyDialogPresenter setPropertyDialogPresenter(PropertyDialogPresenter presenter) {
    std::lock_guard lock(g_presenterMutex);
    // Returns the former presenter so that the caller can put it back later.
    return std::exchange(g_presenter, std::move(presenter));
}

DispatchPtr makeRangeSelectInfo() { return automation::makeObject<RangeSelectInfo>(); }

}  // namespace outside::rangeselect
