// The two message boxes of the class library: the simple message box (ShowMessage) and the error box
// in which the application shows an exception. Both go through one presenter, a modal QMessageBox
// unless another is set (tests answer the boxes without a modal loop).
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace platform {

using MessagePresenter = std::function<void(const QString& title, const QString& text)>;

// An empty presenter restores the modal QMessageBox.
void SetMessagePresenter(MessagePresenter presenter);

// The simple message box. Its texts are kept as GBK byte strings and converted for display.
void ShowMessage(const QByteArray& gbkText);

// The error box, as the application shows an exception's message: a full stop is added when the
// message does not already end in punctuation.
void ShowErrorMessage(const QString& message);

// The box title: the one set, else the application's name. (Not its display name, which the window
// system appends to every window title that does not already end in it.)
QString MessageTitle();
void SetMessageTitle(const QString& title);

}  // namespace platform
