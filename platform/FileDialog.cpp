#include "platform/FileDialog.h"

#include <QFileDialog>
#include <QRegularExpression>

#include "platform/FileTypeNames.h"

namespace {

std::optional<QString> showQtFileDialog(const platform::FileDialogRequest& request) {
    platform::TranslatedFileTypes fileTypes;  // outlives the dialog, whose file list asks it
    QFileDialog dialog(request.parent);
    // Modal to the window that asks, not to the whole program (the demo's simulator window stays usable).
    dialog.setWindowModality(Qt::WindowModal);
    // Qt's own dialog, which speaks the window's language through Qt's translations; a desktop's native
    // one would follow the desktop's language instead.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&fileTypes);
    dialog.setAcceptMode(request.kind == TFileDialog::Kind::Save ? QFileDialog::AcceptSave
                                                                 : QFileDialog::AcceptOpen);
    // Open as well as save: a name that does not exist is the caller's to refuse (the class library's
    // dialogs let it through unless told otherwise).
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    if (!request.qtFilters.isEmpty()) {
        dialog.setNameFilters(request.qtFilters);
        dialog.selectNameFilter(request.qtFilters.value(request.selectedFilter, request.qtFilters.first()));
    }
    if (!request.initialFileName.isEmpty())
        dialog.selectFile(request.initialFileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

platform::FileDialogPresenter& presenter() {
    static platform::FileDialogPresenter current;
    return current;
}

}  // namespace

TFileDialog::TFileDialog(Kind kind, QWidget* parent) : QObject(parent), m_kind(kind), m_parent(parent) {}

QStringList TFileDialog::qtFilters(const QString& filter) {
    static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList result;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        description.remove(trailingPatterns);
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        result.append(description + QStringLiteral(" (") + patterns.trimmed() + QLatin1Char(')'));
    }
    return result;
}

bool TFileDialog::Execute() {
    platform::FileDialogRequest request{m_kind,
                                        m_parent,
                                        qtFilters(Filter),
                                        FilterIndex > 0 ? FilterIndex - 1 : 0,
                                        m_kind == Kind::Save && (Options & ofOverwritePrompt) != 0,
                                        FileName};
    const std::optional<QString> chosen = presenter() ? presenter()(request) : showQtFileDialog(request);
    if (!chosen)
        return false;
    FileName = *chosen;
    return true;
}

void platform::SetFileDialogPresenter(FileDialogPresenter newPresenter) { presenter() = std::move(newPresenter); }
