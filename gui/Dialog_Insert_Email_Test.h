#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the recipient of a test mail and shows how it went. Created once, prepared before
// each use; it cannot be closed while the test mail is under way.
class Dialog_Insert_Email_Test : public QDialog {
    Q_OBJECT
public:
    explicit Dialog_Insert_Email_Test(QWidget *parent = nullptr);

    // Clears the entry and loads the texts of `language` (0 English, 1 Italian, 2 German).
    void Prepara_Dialogo(int language);
    // The outcome of the test mail: 0 sent (shows the success text), 1 failed (shows `error`).
    void Mostra_Risultato(int result, const QString &recipient, const QString &error);

    int language_index = 0;
    QString result_text;
    QString entered_address;
    bool can_close = true;

    QLabel *label_email = nullptr;
    QLineEdit *lineEdit_email_test = nullptr;
    QPushButton *pushButton_Send = nullptr;
    QPushButton *pushButton_Cancel = nullptr;
    QLabel *label_Wait = nullptr;

signals:
    void Send_Email_Test_From_DIALOG();

private slots:
    void on_pushButton_Cancel_clicked();
    void on_pushButton_Send_clicked();

private:
    void fitPromptToText();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
};
