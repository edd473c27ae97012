// The "Publishing" dialog of the admin settings: what it shows, what OK refuses and what it hands
// over.
#include "gui/Dialog_Publishing.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class Publishing_Dialog_Test : public QObject {
    Q_OBJECT
private slots:
    void okChecksThenHandsOver() {
        Dialog_Publishing d;
        Publishing_Form f;
        f.enabled = true;
        f.host = "broker.example";
        f.password = "secret";
        // The last argument selects the language: with 1 the title is Italian, and the same 1 goes
        // to Error_Text below so that both texts match.
        d.Prepare(f, "Hospital North", 1);
        QCOMPARE(d.windowTitle(), QString("Pubblicazione"));
        QCOMPARE(d.lineEdit_Broker_Password->echoMode(), QLineEdit::Password);
        // No site id is set in the form, so the hint is derived from the site name: "Hospital
        // North" becomes "hospital-north".
        QCOMPARE(d.lineEdit_Site_Id->placeholderText(), QString("hospital-north"));
        for (QLineEdit *e : d.findChildren<QLineEdit *>())
            QVERIFY2(d.findChildren<QLabel *>().end() !=
                         std::find_if(d.findChildren<QLabel *>().begin(), d.findChildren<QLabel *>().end(),
                                      [e](QLabel *l) { return l->buddy() == e; }),
                     qPrintable(e->objectName()));
        // Shown before the first click, since the isVisible check after the refusal would
        // otherwise fail even if OK kept the dialog open.
        d.show();
        // Above 65535, the highest TCP port, so OK must refuse it.
        d.lineEdit_Broker_Port->setText("70000");
        d.pushButton_Publishing_OK->click();
        QVERIFY(d.isVisible());
        QCOMPARE(d.label_Publishing_Error->text(),
                 Publishing_Form::Error_Text(Publishing_Form::Error::Port_Invalid, 1));
        d.lineEdit_Broker_Port->setText("8883");
        d.checkBox_Broker_TLS->setChecked(true);
        d.lineEdit_Outbox_Days->setText("3");
        d.pushButton_Publishing_OK->click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        // Host and password were never edited in the dialog, so they must come back as Prepare
        // received them.
        const Publishing_Values v = d.Form().Values();
        QCOMPARE(v.port, 8883);
        QCOMPARE(v.tls, 1);
        QCOMPARE(v.host, QString("broker.example"));
        QCOMPARE(v.password, QString("secret"));
        QCOMPARE(d.Form().Outbox_Days(), 3);
    }
};

// Widgets need a QApplication, which QTEST_GUILESS_MAIN would not create.
QTEST_MAIN(Publishing_Dialog_Test)
#include "tst_publishing_dialog.moc"
