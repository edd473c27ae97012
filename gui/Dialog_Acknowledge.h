#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks the comment of an acknowledgement, with what is being acknowledged shown above it; OK
// only with a comment of at least kMinCommentChars characters. The signature comes after it.
class Dialog_Acknowledge : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMinCommentChars = 5;
    static constexpr int kMaxCommentChars = 500;

    explicit Dialog_Acknowledge(QWidget *parent = nullptr);

    // `meaning` is the signed text ("Acknowledge alarm Fridge 1 2026-12-21 10:02:11"), `details`
    // the alarm as the list shows it; the comment starts empty.
    void Prepara(int language, const QString &meaning, const QString &details);
    // The comment as it is stored: trimmed, every line break or other control character a space.
    QString Comment() const;

    // Whether a typed comment is long enough: kMinCommentChars characters once trimmed.
    static bool Comment_Ok(const QString &typed);
    static QString Clean_Comment(const QString &typed);
    static QString Comment_Too_Short(int language);

    QLabel *label_Meaning;
    QLabel *label_Details;
    QLabel *label_Comment;
    QLineEdit *lineEdit_Comment;
    QPushButton *pushButton_OK;
    QPushButton *pushButton_Cancel;

private slots:
    void on_pushButton_OK_clicked();
    void on_pushButton_Cancel_clicked();

private:
    int language_ = 0;
};
