// Open and save file dialogs in the manner of the class library's: set Filter ("text|pattern|text|pattern"),
// call Execute(), read FileName. Behind it sits a presenter, by default a QFileDialog; a caller without a
// user at the screen (an automated run) installs its own presenter to answer the dialogs.
// A dialog is a component of its owner, the parent widget, and is freed with it.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

class TFileDialog : public QObject {
    Q_OBJECT

public:
    enum class Kind { Open, Save };
    enum Option : unsigned {
        ofOverwritePrompt = 1u << 0,  // ask before replacing an existing file (save dialogs)
        ofHideReadOnly = 1u << 1,     // no "open read-only" box (Qt's dialogs have none anyway)
        ofEnableSizing = 1u << 2,     // the dialog can be resized
    };

    TFileDialog(Kind kind, QWidget* parent);

    QString Filter;          // "txt file (*.txt)|*.txt|all file (*.*)|*.*"
    int FilterIndex = 0;     // 0 and 1 both select the first filter, as in the class library
    unsigned Options = 0;
    QString FileName;        // the chosen file after a successful Execute()

    // True when the user chose a file (FileName holds it), false when the dialog was cancelled.
    bool Execute();

    Kind kind() const { return m_kind; }
    QWidget* parent() const { return m_parent; }

    // "a (*.x)|*.x|b|*.y;*.z" -> {"a (*.x)", "b (*.y *.z)"}: Qt takes the patterns from the parentheses.
    static QStringList qtFilters(const QString& filter);

private:
    Kind m_kind;
    QWidget* m_parent;
};

namespace platform {

struct FileDialogRequest {
    TFileDialog::Kind kind;
    QWidget* parent;
    QStringList qtFilters;
    int selectedFilter;      // index into qtFilters
    bool confirmOverwrite;
    QString initialFileName;
};

// The chosen file name, or nullopt when the user cancels.
using FileDialogPresenter = std::function<std::optional<QString>(const FileDialogRequest&)>;

// Installs the presenter every TFileDialog uses; an empty function restores the QFileDialog one.
void SetFileDialogPresenter(FileDialogPresenter presenter);

}  // namespace platform
