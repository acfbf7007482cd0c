#include "app/main.h"

#include <QCloseEvent>

TMainForm* MainForm = nullptr;

TMainForm::TMainForm(QWidget* owner) : QWidget(owner) { CreateControls(); }
TMainForm::~TMainForm() = default;
void TMainForm::LoadDefaultSettings() {}
void TMainForm::FormCreate() {}
void TMainForm::FormClose() {}
void TMainForm::FormDestroy() {}
void TMainForm::Button8Click() { close(); }
bool TMainForm::event(QEvent* e) { return QWidget::event(e); }
void TMainForm::closeEvent(QCloseEvent* e) { e->accept(); }
