// The Qt form of the Symbol Export dialog (2099) over CSymbolExportDlg (quillon/symbol_files.h),
// and the file dialogs of the symbol import and export. Main thread only.
#pragma once

#include "quillon_qt/export.h"

#include "quillon/symbol_files.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QLineEdit;

namespace quillon_qt {

class CORVANE_QUILLON_QT_EXPORT SymbolExportForm : public QDialog {
public:
    explicit SymbolExportForm(quillon::CSymbolExportDlg& model, QWidget* parent = nullptr);
    // The widgets into the model.
    void saveControls();

private:
    quillon::CSymbolExportDlg& m_model;
    QLineEdit* m_file;
    QButtonGroup* m_format;
    QCheckBox* m_globals;
};

// A file dialog for the filter text of the editor's form ("text|*.ext|...||"): open (import) or
// save (export); false when cancelled.
CORVANE_QUILLON_QT_EXPORT bool chooseSymbolFile(QWidget* parent, bool save, const std::string& filter,
                                                const std::string& folder, const std::string& extension,
                                                std::string& path);

// Installs the export presenter and the import's file dialog over `parent`.
CORVANE_QUILLON_QT_EXPORT void installSymbolFileForms(QWidget* parent);

}  // namespace quillon_qt
