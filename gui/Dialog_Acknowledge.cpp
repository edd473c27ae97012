/*
 * Asks for the comment that goes with an acknowledgement and closes with OK only when it is long
 * enough. Prepara() must run before each use: it sets the texts and empties the field. The length
 * test and Comment() both go through Clean_Comment(), so what is counted is exactly what the
 * caller gets. Read Comment() after the dialog accepts and before the next Prepara().
 */
#include "gui/Dialog_Acknowledge.h"

#include "base/Language_Text.h"
#include "gui/Style_Helpers.h"
#include "gui/User_Prompt.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
using Language_Text::Pick;
using Triple = Language_Text::Triple;

Triple TITLE = {"Acknowledge alarm", "Riconosci allarme", "Alarm quittieren"};
Triple COMMENT = {"Comment (at least %1 characters):", "Commento (almeno %1 caratteri):",
                  "Kommentar (mindestens %1 Zeichen):"};
Triple OK = {"Acknowledge", "Riconosci", "Quittieren"};
Triple CANCEL = {"Cancel", "Annulla", "Abbrechen"};
Triple TOO_SHORT = {"The comment must have at least %1 characters: say what was found and done.",
                    "Il commento deve avere almeno %1 caratteri: indicare cosa è stato trovato e fatto.",
                    "Der Kommentar muss mindestens %1 Zeichen haben: was vorgefunden und getan wurde."};
} // namespace

Dialog_Acknowledge::Dialog_Acknowledge(QWidget *parent) : QDialog(parent) {
    setObjectName("Dialog_Acknowledge");
    auto *g = new QGridLayout(this);
    label_Meaning = new QLabel(this);
    label_Meaning->setObjectName("label_Meaning");
    // Plain text keeps Qt from reading markup in a text passed to Prepara(), so "<b>" is shown as
    // typed.
    label_Meaning->setTextFormat(Qt::PlainText);
    label_Meaning->setStyleSheet(Label_Style(11, "#0018B7"));
    label_Details = new QLabel(this);
    label_Details->setObjectName("label_Details");
    label_Details->setTextFormat(Qt::PlainText);
    label_Details->setWordWrap(true);
    lineEdit_Comment = new QLineEdit(this);
    lineEdit_Comment->setObjectName("lineEdit_Comment");
    lineEdit_Comment->setMaxLength(kMaxCommentChars);
    lineEdit_Comment->setMinimumWidth(380);
    label_Comment = new QLabel(this);
    label_Comment->setObjectName("label_Comment");
    label_Comment->setBuddy(lineEdit_Comment);
    pushButton_OK = new QPushButton(this);
    pushButton_OK->setObjectName("pushButton_OK");
    pushButton_OK->setStyleSheet(Button_Style(Button_Colour::Green));
    pushButton_OK->setMinimumSize(140, 40);
    pushButton_Cancel = new QPushButton(this);
    pushButton_Cancel->setObjectName("pushButton_Cancel");
    pushButton_Cancel->setStyleSheet(Button_Style(Button_Colour::Red));
    pushButton_Cancel->setMinimumSize(110, 40);
    // Without this, Cancel would become the default button while it has the focus, and Enter would
    // press it.
    pushButton_Cancel->setAutoDefault(false);
    g->addWidget(label_Meaning, 0, 0, 1, 2);
    g->addWidget(label_Details, 1, 0, 1, 2);
    g->addWidget(label_Comment, 2, 0, 1, 2);
    g->addWidget(lineEdit_Comment, 3, 0, 1, 2);
    g->addWidget(pushButton_OK, 4, 0, Qt::AlignLeft);
    g->addWidget(pushButton_Cancel, 4, 1, Qt::AlignRight);
    // Needs every widget above to exist. It gives the dialog English texts until the caller
    // prepares it.
    Prepara(0, QString(), QString());
    // Connects the on_..._clicked slots by object name, so renaming a button's object without its
    // slot leaves the button dead.
    QMetaObject::connectSlotsByName(this);
}

void Dialog_Acknowledge::Prepara(int language, const QString &meaning, const QString &details) {
    language_ = language;
    setWindowTitle(Pick(TITLE, language));
    label_Meaning->setText(meaning);
    label_Details->setText(details);
    label_Comment->setText(Pick(COMMENT, language).arg(kMinCommentChars));
    pushButton_OK->setText(Pick(OK, language));
    pushButton_Cancel->setText(Pick(CANCEL, language));
    pushButton_OK->setAccessibleName(pushButton_OK->text());
    pushButton_Cancel->setAccessibleName(pushButton_Cancel->text());
    lineEdit_Comment->clear();
    lineEdit_Comment->setFocus();
    pushButton_OK->setDefault(true);
}

// Replaces unwanted characters one for one, then trims, so the result is never longer than the
// input. Spaces inside the text stay: "a\tb\tc" becomes "a b c", five characters and long enough,
// while "  ok\n" becomes "ok", two characters and refused.
QString Dialog_Acknowledge::Clean_Comment(const QString &typed) {
    QString out = typed;
    for (QChar &c : out)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = QLatin1Char(' ');
    return out.trimmed();
}

bool Dialog_Acknowledge::Comment_Ok(const QString &typed) {
    return Clean_Comment(typed).size() >= kMinCommentChars;
}

QString Dialog_Acknowledge::Comment_Too_Short(int language) {
    return Pick(TOO_SHORT, language).arg(kMinCommentChars);
}

QString Dialog_Acknowledge::Comment() const {
    return Clean_Comment(lineEdit_Comment->text());
}

// A refused comment leaves the dialog open with the text still in the field, so the user can add
// to it.
void Dialog_Acknowledge::on_pushButton_OK_clicked() {
    if (!Comment_Ok(lineEdit_Comment->text())) {
        User_Prompt::Warning(this, Pick(TITLE, language_), Comment_Too_Short(language_), QMessageBox::Ok);
        lineEdit_Comment->setFocus();
        return;
    }
    accept();
}

void Dialog_Acknowledge::on_pushButton_Cancel_clicked() {
    reject();
}
