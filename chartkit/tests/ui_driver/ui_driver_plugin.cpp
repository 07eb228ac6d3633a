// A Qt plug-in that a test loads into a program it starts (QT_QPA_GENERIC_PLUGINS=
// corvaneuidriver, QT_PLUGIN_PATH naming the folder above "generic/"): it plays the steps of the
// script file named by CORVANE_UI_SCRIPT on the program's windows, as a user at the screen
// would, and writes what it saw to the script's report file. Each step waits (every 20 ms) until
// it can be done. Steps, one a line:
//   window NAME          the visible top-level window of that object name becomes current
//   rows NAME N          waits until the current window's list NAME holds at least N rows
//   select NAME ROW      makes ROW the current row of the list NAME
//   set NAME VALUE       a spin box's value or an edit box's text
//   click NAME           presses the button NAME (queued: a modal loop it opens does not stop us)
//   report               appends "NAME|TITLE" of the current window to the report
//   shot FILE            writes the current window as a PNG file
//   report-file FILE     where reports go (first)
//   wait-file FILE       waits until the test made that file
// A script with a step the driver does not know, or without the words a step needs, is not
// played: "bad step N: LINE" for each such line goes to its report file (or to standard error
// when it names none), so the test that wrote it fails instead of testing nothing.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QGenericPlugin>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QSpinBox>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

namespace {

// The steps the driver knows, with the least number of words after the verb and whether the
// second of them is a number.
struct Verb {
    const char* name;
    int words;
    bool numbered;
};
constexpr Verb kVerbs[] = {
    {"window", 1, false}, {"rows", 2, true},   {"select", 2, true},
    {"set", 1, false},    {"click", 1, false}, {"report", 0, false},
    {"shot", 1, false},   {"report-file", 1, false}, {"wait-file", 1, false},
};

bool wellFormed(const QStringList& words) {
    for (const Verb& verb : kVerbs) {
        if (words.value(0) != QLatin1String(verb.name)) continue;
        if (words.size() - 1 < verb.words) return false;
        bool number = true;
        if (verb.numbered) words.value(2).toInt(&number);
        return number;
    }
    return false;
}

class UiDriver : public QObject {
public:
    explicit UiDriver(const QString& script) {
        QFile file(script);
        if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            QTextStream in(&file);
            while (!in.atEnd()) {
                const QString line = in.readLine().trimmed();
                if (!line.isEmpty()) m_steps << line;
            }
        }
        if (!checkSteps()) return;
        // Started once the application runs its events.
        QTimer::singleShot(0, this, [this] {
            m_timer.setInterval(20);
            connect(&m_timer, &QTimer::timeout, this, [this] { play(); });
            m_timer.start();
        });
    }

private:
    // False, with each bad line written to the report, when a step is unknown or lacks words.
    bool checkSteps() {
        QStringList bad;
        QString report;
        for (qsizetype i = 0; i < m_steps.size(); ++i) {
            const QStringList words = m_steps[i].split(' ', Qt::SkipEmptyParts);
            if (!wellFormed(words))
                bad << QStringLiteral("bad step %1: %2").arg(i + 1).arg(m_steps[i]);
            else if (words[0] == QLatin1String("report-file") && report.isEmpty())
                report = words[1];
        }
        if (bad.isEmpty()) return true;
        QFile file(report);
        if (!report.isEmpty() && file.open(QIODevice::Append | QIODevice::Text))
            QTextStream(&file) << bad.join('\n') << '\n';
        else
            qWarning("%s", qPrintable(bad.join('\n')));
        return false;
    }
    void play() {
        while (m_next < m_steps.size()) {
            if (!step(m_steps[m_next].split(' ', Qt::SkipEmptyParts))) return;
            ++m_next;
        }
        m_timer.stop();
    }
    template <typename T>
    T* child(const QString& name) const {
        return m_window.isNull() ? nullptr : m_window->findChild<T*>(name);
    }
    bool step(const QStringList& words) {
        const QString& verb = words.value(0);
        const QString name = words.value(1);
        if (verb == "report-file") {
            m_report = name;
            return true;
        }
        if (verb == "wait-file") return QFile::exists(name);
        if (verb == "window") {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top->objectName() == name && top->isVisible()) {
                    m_window = top;
                    return true;
                }
            }
            return false;
        }
        if (m_window.isNull()) return false;
        if (verb == "rows") {
            auto* list = child<QAbstractItemView>(name);
            return list != nullptr && list->model() != nullptr &&
                   list->model()->rowCount() >= words.value(2).toInt();
        }
        if (verb == "select") {
            auto* list = child<QAbstractItemView>(name);
            if (list == nullptr) return false;
            list->setCurrentIndex(list->model()->index(words.value(2).toInt(), 0));
            return true;
        }
        if (verb == "set") {
            if (auto* spin = child<QSpinBox>(name)) {
                spin->setValue(words.value(2).toInt());
                return true;
            }
            if (auto* edit = child<QLineEdit>(name)) {
                edit->setText(words.mid(2).join(' '));
                return true;
            }
            return false;
        }
        if (verb == "click") {
            auto* button = child<QAbstractButton>(name);
            if (button == nullptr || !button->isEnabled()) return false;
            QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
            return true;
        }
        if (verb == "report") {
            QFile file(m_report);
            if (!file.open(QIODevice::Append | QIODevice::Text)) return true;
            QTextStream(&file) << m_window->objectName() << '|' << m_window->windowTitle() << '\n';
            return true;
        }
        if (verb == "shot") {
            m_window->grab().save(name, "PNG");
            return true;
        }
        return false;  // checkSteps lets no other step through
    }

    QStringList m_steps;
    qsizetype m_next = 0;
    QPointer<QWidget> m_window;
    QString m_report;
    QTimer m_timer;
};

}  // namespace

class UiDriverPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "ui_driver.json")
public:
    QObject* create(const QString& key, const QString&) override {
        const QByteArray script = qgetenv("CORVANE_UI_SCRIPT");
        if (key.compare("corvaneuidriver", Qt::CaseInsensitive) != 0 || script.isEmpty())
            return nullptr;
        return new UiDriver(QString::fromLocal8Bit(script));
    }
};

#include "ui_driver_plugin.moc"
