// The objects an ActionContent drives, seen through the few members it calls: the output book
// (COutBook), the spreadsheet wrapper (CExcelApp), the node reader (CTL) and the settings record
// (c_TemporaryData). Their classes implement these; tests give recording doubles. Each
// ActionContent owns its own set, so two report actions on one thread never share a book.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace report {

class PanelLibrary;

class IOutBook {
public:
    virtual ~IOutBook() = default;
    virtual void Init(const std::string& outputFolder, const std::string& fileNamePattern,
                      const std::string& templateBook, const std::string& contentFolder) = 0;
    // Runs a command text; 0 or the code of the first failure.
    virtual int32_t Cmd_ActionGo(const std::string& text, const std::string& nodeName) = 0;
    // Saves and closes the output book and quits its spreadsheet program.
    virtual void DeleteObject() = 0;
};

class IExcelApp {
public:
    virtual ~IExcelApp() = default;
    virtual void ShutDownExcel() = 0;
};

class ICTL {
public:
    virtual ~ICTL() = default;
    // Releases the reader's server handle.
    virtual void DeleteObject() = 0;
};

class ITemporaryData {
public:
    virtual ~ITemporaryData() = default;
    // True until a parameter text of at least four fields has been read into the record.
    virtual bool GetNoSettings() = 0;
    virtual void SetDefaults() = 0;
    // Reads the settings part of a parameter text from a TolEasy reading handle.
    virtual void ReadParameterFields(uint32_t reader) = 0;
    virtual int32_t GetPanelX() = 0;
    virtual int32_t GetPanelY() = 0;
    virtual int32_t GetColumnCount() = 0;
    virtual int32_t GetRowCount() = 0;
    virtual bool GetUsePanel() = 0;
    // Hands the button of cell (x, y), when it has one, to the panel.
    virtual void SendButtonToPanel(PanelLibrary& panel, uint32_t panelHandle, int32_t x,
                                   int32_t y) = 0;
};

struct ActionParts {
    std::unique_ptr<IOutBook> outBook;
    std::unique_ptr<IExcelApp> excelApp;
    std::unique_ptr<ICTL> nodeReader;
    std::unique_ptr<ITemporaryData> settings;
};

// Makes the parts of one new ActionContent. Process-wide; the classes that implement the parts
// install it. Until one is installed a new action has no parts, and using one raises 91.
using ActionPartsFactory = std::function<ActionParts()>;
ActionPartsFactory setActionPartsFactory(ActionPartsFactory factory);
ActionParts makeActionParts();

}  // namespace report
