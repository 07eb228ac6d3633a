// The help of the modules and of the editor: a help file is an HTML page with one anchor per
// context number, shown in a browser window at that anchor. An empty or missing file shows an
// empty window.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

class QTextBrowser;

namespace actions::qt {

class HelpViewer : public QDialog {
public:
    HelpViewer(const std::string& helpFile, uint32_t context, QWidget* parent = nullptr);
    QTextBrowser* browser() const { return m_browser; }
    QSize sizeHint() const override;

protected:
    // The page is laid out anew at the window's width once shown: the anchor is sought again.
    void showEvent(QShowEvent* event) override;

private:
    QTextBrowser* m_browser = nullptr;
    QString m_anchor;
};

// Opens a viewer of `helpFile` at `context` (not modal; it deletes itself when closed).
HelpViewer* showHelp(const std::string& helpFile, uint32_t context, QWidget* parent);

}  // namespace actions::qt
