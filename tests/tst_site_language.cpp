// Qt's own texts and the dates follow the site's language: standard buttons, file dialogs, the
// device screen's date editors and the toolbar's names, also after the language changes again.
#include "gui/MainWindow.h"
#include "gui/Site_Language.h"

#include <QAction>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

class TestSiteLanguage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        w = new MainWindow();
        w->Costruisci_Interfaccia();
    }
    void cleanupTestCase() { delete w; }
    void qtTextsDatesAndToolbarFollowTheLanguage_data();
    void qtTextsDatesAndToolbarFollowTheLanguage();

private:
    MainWindow *w = nullptr; // one window for all rows: the language changes on it
};

void TestSiteLanguage::qtTextsDatesAndToolbarFollowTheLanguage_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("yes");
    QTest::addColumn<QString>("no");
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QStringList>("actions");
    // German first, then back to English: a language chosen later replaces the earlier one.
    QTest::newRow("Italian") << 1 << QString::fromUtf8("&Sì") << "&No"
                             << "Annulla"
                             << "21 dic 2026"
                             << QStringList{"Impostazioni", "Suoneria", "Invia Report", "Esci"};
    QTest::newRow("German") << 2 << "&Ja"
                            << "&Nein"
                            << "Abbrechen"
                            << "21 Dez. 2026"
                            << QStringList{"Einstellungen", "Klingelton", "Bericht senden", "Beenden"};
    QTest::newRow("English") << 0 << "&Yes"
                             << "&No"
                             << "Cancel"
                             << "21 Dec 2026" << QStringList{"Settings", "Ringtone", "Send Report", "Exit"};
}

void TestSiteLanguage::qtTextsDatesAndToolbarFollowTheLanguage() {
    QFETCH(int, language);
    QFETCH(QString, yes);
    QFETCH(QString, no);
    QFETCH(QString, cancel);
    QFETCH(QString, date);
    QFETCH(QStringList, actions);

    w->dateEdit_Inizio->setDate(QDate(2026, 12, 21));
    w->Supervision().Data().settings.language_index = language;
    w->Aggiorna_Intestazione_Albero();

    // The close question's buttons, as the program asks it.
    QMessageBox box(QMessageBox::Question, "t", "x", QMessageBox::Yes | QMessageBox::No, w);
    QCOMPARE(box.button(QMessageBox::Yes)->text(), yes);
    QCOMPARE(box.button(QMessageBox::No)->text(), no);

    // Qt's own file dialog.
    QFileDialog files(w);
    files.setOption(QFileDialog::DontUseNativeDialog);
    auto *buttons = files.findChild<QDialogButtonBox *>();
    QVERIFY(buttons);
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), cancel);

    // The editor already on screen follows, and so would a new one.
    QCOMPARE(w->dateEdit_Inizio->text(), date);
    QDateEdit fresh(QDate(2026, 12, 21));
    fresh.setDisplayFormat(Site_Language::Date_Format());
    QCOMPARE(fresh.text(), date);

    const QList<QAction *> bar{w->action_Settings, w->action_Ringtone, w->action_Report, w->action_Exit};
    for (int i = 0; i < bar.size(); ++i)
        QCOMPARE(bar[i]->text(), actions[i]);
}

QTEST_MAIN(TestSiteLanguage)
#include "tst_site_language.moc"
