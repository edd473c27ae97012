/*
 * Takes an address, asks for a test mail by signal and later shows the result. Prepara_Dialogo
 * resets the dialog, Send locks it and emits the signal, and Mostra_Risultato unlocks it with the
 * outcome. The sending happens outside, so the receiver must call Mostra_Risultato, or the dialog
 * stays locked. `can_close` carries that lock between the steps.
 */
#include "gui/Dialog_Insert_Email_Test.h"

#include "gui/Eliding_Label.h"
#include "gui/Style_Helpers.h"
#include "notify/Mail_Address.h"

#include <QCloseEvent>
#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const char *const TITLE[3] = {"Send Test E-Mail", "Invio E-Mail di Test", "Test-E-Mail Senden"};
const char *const PROMPT[3] = {"E-Mail to test:", "E-Mail di test:", "E-Mail zum Testen:"};
const char *const SEND[3] = {"Send", "Invia", "Senden"};
const char *const CLOSE[3] = {"Close", "Chiudi", "Schließen"};
const char *const WAIT[3] = {"Please wait...", "Attendere prego...", "Warten Sie mal..."};
const char *const SUCCESS[3] = {"E-mail sent successfully to: %1", "E-mail inviata con successo a: %1",
                                "E-Mail erfolgreich gesendet an: %1"};

// Keeps the index within the three texts; anything else, such as -1 or 3, gives English.
int lang(int index) {
    return index >= 0 && index < 3 ? index : 0;
}
} // namespace

Dialog_Insert_Email_Test::Dialog_Insert_Email_Test(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Dialog_Insert_Email_Test"));
    setFixedSize(530, 150);

    lineEdit_email_test = new QLineEdit(this);
    lineEdit_email_test->setObjectName(QStringLiteral("lineEdit_email_test"));
    lineEdit_email_test->setGeometry(140, 40, 300, 30);

    pushButton_Send = new QPushButton(this);
    pushButton_Send->setObjectName(QStringLiteral("pushButton_Send"));
    pushButton_Send->setGeometry(110, 90, 130, 40);
    pushButton_Send->setStyleSheet(Button_Style(Button_Colour::Green));
    pushButton_Send->setAutoDefault(false);

    label_email = new QLabel(this);
    label_email->setTextFormat(Qt::PlainText);
    label_email->setObjectName(QStringLiteral("label_email"));
    label_email->setGeometry(10, 40, 120, 30);
    label_email->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    pushButton_Cancel = new QPushButton(this);
    pushButton_Cancel->setObjectName(QStringLiteral("pushButton_Cancel"));
    pushButton_Cancel->setGeometry(260, 90, 130, 40);
    pushButton_Cancel->setStyleSheet(Button_Style(Button_Colour::Red));
    pushButton_Cancel->setAutoDefault(false);

    // Shows the server's reply: plain text, and a reply longer than the label ends in "…".
    label_Wait = new Eliding_Label(this);
    label_Wait->setObjectName(QStringLiteral("label_Wait"));
    label_Wait->setGeometry(10, 10, 510, 20);
    label_Wait->setAlignment(Qt::AlignCenter);
    label_Wait->setWordWrap(true);

    QMetaObject::connectSlotsByName(this);
    // Comes last because it touches all the widgets created above.
    Prepara_Dialogo(0);
}

// Undoes what Send and Mostra_Risultato leave behind: the hidden prompt and entry, the disabled or
// hidden Send button and the moved Close button.
void Dialog_Insert_Email_Test::Prepara_Dialogo(int language) {
    language_index = language;
    const int l = lang(language);
    label_email->show();
    lineEdit_email_test->show();
    lineEdit_email_test->clear();
    label_email->setText(QString::fromUtf8(PROMPT[l]));
    // Has to follow setText, since it measures the text just set.
    fitPromptToText();
    pushButton_Cancel->setText(QString::fromUtf8(CLOSE[l]));
    pushButton_Send->setText(QString::fromUtf8(SEND[l]));
    label_Wait->hide();
    label_Wait->setGeometry(10, 10, 510, 20);
    pushButton_Send->setEnabled(true);
    pushButton_Cancel->setEnabled(true);
    pushButton_Send->show();
    pushButton_Cancel->show();
    pushButton_Cancel->setGeometry(260, 90, 130, 40);
    setWindowTitle(QString::fromUtf8(TITLE[l]));
    can_close = true;
}

void Dialog_Insert_Email_Test::fitPromptToText() {
    // A prompt wider than its 120 pixels ("E-Mail zum Testen:") grows just enough, and the entry
    // moves along with it; the dialog has the room to its right.
    label_email->ensurePolished();
    // A text of 150 pixels gives a width of 152 and puts the entry at 172, ending at 472 of the
    // dialog's 530. A short prompt keeps 120, with the entry at 140.
    const int text = label_email->fontMetrics().horizontalAdvance(label_email->text()) + 2;
    const int width = qMax(120, text);
    label_email->setGeometry(10, 40, width, 30);
    lineEdit_email_test->setGeometry(10 + width + 10, 40, 300, 30);
}

void Dialog_Insert_Email_Test::on_pushButton_Send_clicked() {
    // Locked before the signal goes out, because a directly connected receiver may report the
    // result before emit returns.
    can_close = false;
    pushButton_Send->setEnabled(false);
    pushButton_Cancel->setEnabled(false);
    label_Wait->setText(QString::fromUtf8(WAIT[lang(language_index)]));
    label_Wait->setGeometry(10, 20, 510, 50);
    label_email->hide();
    lineEdit_email_test->hide();
    label_Wait->show();
    // Hiding the entry does not clear it. The address must be stored before the signal, so that
    // the receiver can read it from `entered_address`.
    entered_address = lineEdit_email_test->text();
    qDebug().noquote() << "Invia Email   ---" << Mail_Address_For_Log(entered_address);
    emit Send_Email_Test_From_DIALOG();
}

// Send stays hidden afterwards, so another test needs Prepara_Dialogo first.
void Dialog_Insert_Email_Test::Mostra_Risultato(int result, const QString &recipient, const QString &error) {
    can_close = true;
    pushButton_Cancel->setEnabled(true);
    pushButton_Send->hide();
    // Centres the button left alone: (530 - 130) / 2 = 200.
    pushButton_Cancel->setGeometry(200, 90, 130, 40);
    if (result == 0)
        result_text = QString::fromUtf8(SUCCESS[lang(language_index)]).arg(recipient);
    else if (result == 1)
        result_text = error;
    // The label may shorten a long reply, while `result_text` keeps it whole.
    label_Wait->setText(result_text);
}

void Dialog_Insert_Email_Test::on_pushButton_Cancel_clicked() {
    close();
}

// Refuses to close the window while a mail is under way.
void Dialog_Insert_Email_Test::closeEvent(QCloseEvent *event) {
    if (can_close)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

// Escape calls reject() directly without a close event, so the lock has to be checked here as
// well.
void Dialog_Insert_Email_Test::reject() {
    if (can_close)
        QDialog::reject();
}
