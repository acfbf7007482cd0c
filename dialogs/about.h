// The About box: who stands behind the adapter, how to reach support, the version text and the
// release date, beside the logo.
#pragma once

#include <QDialog>

#include "components/AutoSizeLabel.h"

class QGroupBox;
class QLabel;

class TForm1 : public QDialog {
    Q_OBJECT

public:
    explicit TForm1(QWidget* owner);
    ~TForm1() override;

    QLabel* Image1 = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    TAutoSizeLabel* StaticText4 = nullptr;
    TAutoSizeLabel* StaticText7 = nullptr;
    TAutoSizeLabel* StaticText9 = nullptr;
    TAutoSizeLabel* StaticText8 = nullptr;
    TAutoSizeLabel* StaticText1 = nullptr;
    TAutoSizeLabel* StaticText10 = nullptr;
    TAutoSizeLabel* StaticText2 = nullptr;
    TAutoSizeLabel* StaticText5 = nullptr;
    TAutoSizeLabel* StaticText3 = nullptr;
    TAutoSizeLabel* StaticText6 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CreateControls();
};
