// The bus settings dialog: slave address, bit rate, time-outs, retries and the SCL-low time-out, edited
// on a private copy of the settings record. Only an OK with input that converts, and a bit rate the bridge
// can be given, changes the copy; an input error keeps the dialog open for correction.
#pragma once

#include <QDialog>

#include "adapter/AdapterSettings.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class THexEdit;

class TForm2 : public QDialog {
    Q_OBJECT

public:
    // Copies the whole record (all zero for a null pointer) before FormCreate fills the fields.
    TForm2(QWidget* owner, const AdapterSettings* settings);
    ~TForm2() override;

    // The dialog's record: the values in force, or after an accepted OK the new ones.
    const AdapterSettings& Settings() const { return settings; }

    QGroupBox* GroupBox3 = nullptr;
    QLabel* StaticText6 = nullptr;
    THexEdit* HexEdit3 = nullptr;
    QLabel* StaticText7 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLabel* StaticText8 = nullptr;
    QLabel* StaticText13 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QGroupBox* GroupBox7 = nullptr;
    QLabel* StaticText9 = nullptr;
    QLineEdit* Edit6 = nullptr;
    QLabel* StaticText12 = nullptr;
    QLabel* StaticText10 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QLabel* StaticText11 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QPushButton* Button8 = nullptr;
    QPushButton* Button1 = nullptr;

public slots:
    void FormCreate();
    void Button8Click();
    void Button1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CreateControls();

    AdapterSettings settings{};
};
