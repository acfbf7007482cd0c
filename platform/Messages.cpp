#include "platform/Messages.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>

#include "platform/CodePage.h"

namespace platform {
namespace {

MessagePresenter& CustomPresenter()
{
    static MessagePresenter presenter;
    return presenter;
}

void Present(QMessageBox::Icon icon, const QString& text)
{
    const QString title = MessageTitle();
    if (const MessagePresenter& presenter = CustomPresenter()) {
        presenter(title, text);
        return;
    }
    // Over the window it comes from and modal to that one only (the demo's simulator window stays usable);
    // with no window yet ("程序已经运行!") a box of its own.
    QWidget* over = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
    QMessageBox box(icon, title, text, QMessageBox::Ok, over);
    if (over) box.setWindowModality(Qt::WindowModal);
    box.exec();
}

}  // namespace

void SetMessagePresenter(MessagePresenter presenter)
{
    CustomPresenter() = std::move(presenter);
}

QString& ChosenTitle()
{
    static QString title;
    return title;
}

QString MessageTitle()
{
    return ChosenTitle().isEmpty() ? QCoreApplication::applicationName() : ChosenTitle();
}

void SetMessageTitle(const QString& title)
{
    ChosenTitle() = title;
}

void ShowMessage(const QByteArray& gbkText)
{
    Present(QMessageBox::NoIcon, fromCharset(gbkText, QByteArrayLiteral("GBK")));
}

void ShowErrorMessage(const QString& message)
{
    QString text = message;
    // The class library's rule: a message that ends in a character above '.' gets a full stop.
    if (!text.isEmpty() && text.back() > QChar(u'.'))
        text += u'.';
    Present(QMessageBox::Critical, text);
}

}  // namespace platform
