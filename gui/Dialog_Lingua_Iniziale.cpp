/*
 * Offers three language buttons and keeps the choice in Lingua_Scelta as 0, 1 or 2. Each slot
 * stores its number and then closes the dialog. The caller reads Lingua_Scelta and not the
 * dialog's result code, since close() ends the dialog as rejected whichever button was pressed.
 */
#include "gui/Dialog_Lingua_Iniziale.h"

#include <QPushButton>

// Static, so other code can give its buttons the same look without creating this dialog. Hovering
// swaps the text and background colours.
QString Dialog_Lingua_Iniziale::Language_Button_Style() {
    return QStringLiteral(
               "QPushButton { font-family: 'Times'; font-size: 7pt; font-weight:bold;    border-radius: 3px; "
               "border-style: solid; border-color: rgb(100,100,100); border-width: 1px;   color: "
               "rgb(100,100,100);  "
               "background-color: white;  }") +
           " \n" +
           QStringLiteral(
               "QPushButton:hover { font-family: 'Times'; font-size: 7pt; font-weight:bold;   border-radius: "
               "3px; "
               "border-style: solid; border-color: rgb(100,100,100); border-width: 1px;    color: white;   "
               "background-color: rgb(100,100,100);  }");
}

Dialog_Lingua_Iniziale::Dialog_Lingua_Iniziale(QWidget *parent) : QDialog(parent) {
    setObjectName("Dialog_Lingua_Iniziale");
    setWindowTitle("Dialog");
    const QString style = Language_Button_Style();
    // The object name must match the on_..._clicked slot, because connectSlotsByName joins them by
    // it.
    auto makeButton = [&](const char *name, int x, const char *text) {
        auto *b = new QPushButton(this);
        b->setObjectName(name);
        b->setGeometry(x, 30, 91, 51);
        b->setStyleSheet(style);
        b->setText(text);
        // The focused button is the default: Enter picks the language it names.
        b->setAutoDefault(true);
        return b;
    };
    pushButton_ENG = makeButton("pushButton_ENG", 50, "ENG");
    pushButton_ITA = makeButton("pushButton_ITA", 180, "ITA");
    pushButton_DEU = makeButton("pushButton_DEU", 310, "DEU");
    setWindowTitle("Select Language");
    // A title bar without system buttons: the box says what it asks, and only a language ends it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Tab follows the buttons from left to right.
    setTabOrder(pushButton_ENG, pushButton_ITA);
    setTabOrder(pushButton_ITA, pushButton_DEU);
    // Enter pressed right after opening therefore picks English, the same value that Lingua_Scelta
    // starts with.
    pushButton_ENG->setFocus();
    setFixedSize(450, 120);
    QMetaObject::connectSlotsByName(this);
}

void Dialog_Lingua_Iniziale::on_pushButton_ENG_clicked() {
    // Stored before close(), so the number is in place when the caller continues.
    Lingua_Scelta = 0;
    close();
}

void Dialog_Lingua_Iniziale::on_pushButton_ITA_clicked() {
    Lingua_Scelta = 1;
    close();
}

void Dialog_Lingua_Iniziale::on_pushButton_DEU_clicked() {
    Lingua_Scelta = 2;
    close();
}
