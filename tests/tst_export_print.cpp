// Export and printing from the device screen: the choice dialog, the data and event files as a
// csv reader sees them, the PDF of the screen, refused and failing targets, and the supervision
// cycle around the save dialogs.
#include "base/Clock.h"
#include "base/Whole_File.h"
#include "gui/Dialog_Attesa_Text.h"
#include "gui/Dialog_Choose_Export.h"
#include "gui/File_Prompt.h"
#include "gui/MainWindow.h"
#include "gui/User_Prompt.h"
#include "tests/support/TestSupport.h"
#include "tests/support/gui/Screen_Fixture.h"

#include <QDateEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>
#include <csignal>
#include <qcustomplot.h>
#include <sys/resource.h>

using namespace Screen_Fixture;
using TestSupport::Wait_For;

namespace {
const QDateTime NOW(QDate(2026, 3, 10), QTime(12, 0, 0));

// Rows of a file as Python's csv module reads it with ";" as delimiter.
QVector<QStringList> csvRows(const QString &path) {
    QProcess p;
    p.start("/usr/bin/python3", {"-c",
                                 "import csv, json, sys\n"
                                 "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                 "    print(json.dumps(list(csv.reader(f, delimiter=';'))))\n",
                                 path});
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return {{"python failed: " + QString::fromUtf8(p.readAllStandardError())}};
    QVector<QStringList> rows;
    for (const QJsonValue &row : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
        QStringList fields;
        for (const QJsonValue &f : row.toArray())
            fields << f.toString();
        rows << fields;
    }
    return rows;
}

// The page as poppler draws it, at 30 dots per inch. The page is one picture of the print page,
// so what it shows is looked at as pixels.
QImage pdfPicture(const QString &path) {
    QProcess p;
    p.start("pdftoppm", {"-r", "30", "-png", "-singlefile", path, path + "-page"});
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return QImage();
    return QImage(path + "-page.png");
}

// First and last row holding ink, as fractions of the page height.
QPair<double, double> inkRows(const QImage &page) {
    int first = -1, last = -1;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            if (qGray(page.pixel(x, y)) < 200) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
        }
    }
    return {double(first) / page.height(), double(last) / page.height()};
}

// The lines of the page as poppler reads them (one line of the page is one line), with runs of
// white space made one space.
QStringList pdfLines(const QString &path) {
    QProcess p;
    p.start("pdftotext", {"-layout", path, "-"});
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return {"pdftotext failed: " + QString::fromUtf8(p.readAllStandardError())};
    QStringList lines;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
        lines << line.simplified();
    return lines;
}

int pdfPages(const QString &path) {
    QProcess p;
    p.start("pdfinfo", {path});
    p.waitForFinished(20000);
    const QString info = QString::fromUtf8(p.readAllStandardOutput());
    const QRegularExpressionMatch m = QRegularExpression("Pages:\\s+(\\d+)").match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// With KEEP_TEST_OUTPUT set to a directory, the files written are kept there to be looked at.
void keep(const QString &path, const QString &name) {
    const QString dir = qEnvironmentVariable("KEEP_TEST_OUTPUT");
    if (dir.isEmpty())
        return;
    QFile::remove(dir + "/" + name);
    QFile::copy(path, dir + "/" + name);
}

void keepPicture(QWidget *widget, const QString &name) {
    const QString dir = qEnvironmentVariable("KEEP_TEST_OUTPUT");
    if (!dir.isEmpty())
        widget->grab().save(dir + "/" + name);
}
} // namespace

class TestExportPrint : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void choiceDialog();
    void dataExportStandardReadByCsv();
    void dataExportCombinedAndUtf8();
    void eventExportNewestFirstWholeLog();
    void hostileNamesStayInTheirFields();
    void cancelledDialogWritesNothing();
    void unwritableTargetsReportTheirReason_data();
    void unwritableTargetsReportTheirReason();
    void failedWriteLeavesNoFile();
    void exportKeepsTheWindowShown();
    void longWindowPlottedByColumnsExportedWhole();
    void exportOnlyForTheDeviceScreen();
    void settingsPathHidesTheChoice();
    void cycleTicksWhileSaveDialogIsOpen_data();
    void cycleTicksWhileSaveDialogIsOpen();
    void printRangeLimit_data();
    void printRangeLimit();
    void printedPagePerModel_data();
    void printedPagePerModel();

private:
    MainWindow *w = nullptr;
    QTemporaryDir dir;
    int open(int model, int statusB = STATE_NORMAL);
    void startIdleCycle();
};

void TestExportPrint::init() {
    Clock::Set_Test_Time(NOW, 0.0);
    User_Prompt::Set_Automatic(true);
    User_Prompt::Clear_Shown();
    File_Prompt::Set_Automatic(true);
    File_Prompt::Clear_Asked();
    File_Prompt::Set_Answerer(nullptr);
    w = new MainWindow();
    w->Costruisci_Interfaccia();
    w->Supervision().Cycle().Set_State(Cycle_State(0));
    w->Supervision().Data().cycle_time = NOW;
    w->Supervision().Data().month_in_use = NOW.date();
    w->Supervision().Data().settings.values.nome_centrale = "North Depot";
    Add_Room(*w, 1, "Lab");
    Add_Room(*w, 2, "Store");
}

void TestExportPrint::cleanup() {
    File_Prompt::Set_Answerer(nullptr);
    while (!File_Prompt::Save_File_Name(nullptr, QString(), QString(), QString()).isEmpty()) {
    } // names a test left queued
    delete w;
    w = nullptr;
    Clock::Reset();
}

// Opens a device of room "Store" with one point a minute over the last 12 hours (the screen's
// six-hour window holds 361 of them) and three events.
int TestExportPrint::open(int model, int statusB) {
    Refrigerator_Record r = Device("Fridge", 2, model, STATE_NORMAL);
    r.status_b = statusB;
    r.ip_address = "10.0.0.5";
    r.mb_address = 7;
    r.alarm_high_a = 8;
    r.alarm_low_a = 2;
    r.alarm_high_b = -15;
    r.alarm_low_b = -25;
    r.high_limit = 30;
    r.low_limit = 10;
    r.last_temp_a = 4.2f;
    r.last_temp_b = -18.5f;
    Add_Twelve_Hours(r, NOW);
    r.event_log = QStringList{"09.03.2026 10:00 HIGH TEMPERATURE", "09.03.2026 11:00 OPEN DOOR ALARM",
                              "10.03.2026 11:30 MAINS FAILURE"};
    const int i = Add_Device(*w, r);
    w->Indice_Frigo_Selezionato = i;
    w->Mostra_Schermata_Frigo();
    return i;
}

// A cycle that only ticks: the month-change wait re-arms itself while the month has not changed.
void TestExportPrint::startIdleCycle() {
    Clock::Set_Period_Scale(0.01);
    w->Supervision().Cycle().Set_State(Cycle_State(10));
    w->Supervision().Cycle().Timer()->start(Clock::Period(1500));
}

void TestExportPrint::choiceDialog() {
    open(MODEL_STANDARD);
    Dialog_Choose_Export *d = w->dialog_Choose_Export;
    w->Supervision().Data().settings.language_index = 2;
    w->Button_Nav_Export_MAIN();
    QVERIFY(d->isVisible());
    QVERIFY(!d->isModal());
    QCOMPARE(d->windowTitle(), QString("Ausführen"));
    QCOMPARE(d->pushButton_Event->text(), QString("Ereignisse"));
    QCOMPARE(d->pushButton_Dati->text(), QString("Daten"));
    QCOMPARE(d->pushButton_Cancel->text(), QString("Schließen"));
    QCOMPARE(d->size(), QSize(390, 128));
    QCOMPARE(d->pushButton_Dati->geometry(), QRect(210, 20, 150, 35));
    keepPicture(d, "export_dialog_de.png");

    QSignalSpy data(d, &Dialog_Choose_Export::Export_Data_Chose);
    QSignalSpy events(d, &Dialog_Choose_Export::Export_Event_Chose);
    d->pushButton_Dati->click(); // the data export asks for its file (cancelled here)
    QCOMPARE(data.count(), 1);
    QVERIFY(!d->isVisible());
    // The dialog proposes the device, the kind and the window shown, with the extension.
    QCOMPARE(File_Prompt::Asked(),
             QStringList{"Save CorvalentiMS Data|Fridge Daten 2026-03-10 06.00 - 2026-03-10 "
                         "12.30.csv|Data File (*.csv);;All Files (*)"});

    w->Supervision().Data().settings.language_index = 0;
    w->Button_Nav_Export_MAIN();
    QCOMPARE(d->pushButton_Event->text(), QString("Events"));
    QCOMPARE(d->windowTitle(), QString("Export"));
    d->pushButton_Event->click();
    QCOMPARE(events.count(), 1);
    QCOMPARE(File_Prompt::Asked().size(), 2);
    w->Button_Nav_Export_MAIN();
    d->pushButton_Cancel->click();
    QVERIFY(!d->isVisible());
    QCOMPARE(data.count() + events.count(), 2);
    QCOMPARE(File_Prompt::Asked().size(), 2);
}

void TestExportPrint::dataExportStandardReadByCsv() {
    open(MODEL_STANDARD);
    const QString path = dir.filePath("standard.csv");
    File_Prompt::Queue_Name(path);
    w->Export_Dati_Frigo();
    QVERIFY(User_Prompt::Shown().isEmpty()); // no message on success
    keep(path, "standard.csv");
    const QVector<QStringList> rows = csvRows(path);
    QCOMPARE(rows.size(), 4 + 1 + 361);
    QCOMPARE(rows[0], QStringList{"North Depot  -  10.3.2026  12:00    sw 2.6"});
    QCOMPARE(rows[1], QStringList{"Room: Store   -   Device: Fridge     IP: 10.0.0.5   ---   STANDARD"});
    QCOMPARE(rows[2], QStringList{"From:  10.3.2026  Hour:  06:00   ---   To:  10.3.2026  Hour:  12:30"});
    QCOMPARE(rows[3], QStringList());
    QCOMPARE(rows[4], (QStringList{"Day", "Month", "Year", "Hour", "Minute", "Temperature", "Door Status"}));
    // 06:00 is k = 360 (360 % 7 = 3, a door opening every tenth minute); 12:00 is k = 0.
    QCOMPARE(rows[5], (QStringList{"10", "3", "2026", "06", "00", "4.3", "Open"}));
    QCOMPARE(rows[6], (QStringList{"10", "3", "2026", "06", "01", "4.2", "Closed"}));
    QCOMPARE(rows.last(), (QStringList{"10", "3", "2026", "12", "00", "4.0", "Open"}));

    // The same window as a probe: no door column, hours without a leading zero.
    w->Supervision().Data().registry[w->Indice_Frigo_Selezionato].model = MODEL_PROBE;
    w->Mostra_Schermata_Frigo();
    File_Prompt::Queue_Name(path);
    w->Export_Dati_Frigo();
    const QVector<QStringList> probe = csvRows(path);
    QCOMPARE(probe.size(), 4 + 1 + 361);
    QCOMPARE(probe[1].join(';'), QString("Room: Store   -   Device: Fridge     IP: 10.0.0.5   ---   PROBE"));
    QCOMPARE(probe[5], (QStringList{"10", "3", "2026", "6", "0", "4.3"}));
}

void TestExportPrint::dataExportCombinedAndUtf8() {
    w->Supervision().Data().settings.language_index = 2;
    w->Supervision().Data().settings.values.nome_centrale = "Kühlhaus Süd";
    const int i = open(MODEL_COMBINED);
    // Compartment B holds two more points than A in the window.
    Refrigerator_Record &d = w->Supervision().Data().registry[i];
    for (int k = 0; k < 2; ++k) {
        d.chart_temp_b.append(NOW.toSecsSinceEpoch() + 60 * (k + 1), -20);
        d.chart_door_b.append(NOW.toSecsSinceEpoch() + 60 * (k + 1), 2);
    }
    w->Aggiorna_dati_Schermata_Frigo_Attuale();
    QCOMPARE(w->Plot_Points.temp_a.size(), 361);
    QCOMPARE(w->Plot_Points.temp_b.size(), 363);
    const QString path = dir.filePath("combined.csv");
    File_Prompt::Queue_Name(path);
    w->Export_Dati_Frigo();
    keep(path, "combined.csv");
    const QVector<QStringList> rows = csvRows(path);
    QCOMPARE(rows.size(), 4 + 1 + 363);
    QCOMPARE(rows[0].join(';'), QString("Kühlhaus Süd  -  10.3.2026  12:00    sw 2.6"));
    QCOMPARE(rows[1].join(';'),
             QString("Raum: Store   -   Geraet: Fridge     IP: 10.0.0.5   ---   COMBINED"));
    QCOMPARE(rows[4].size(), 15);
    QCOMPARE(rows[4][5], QString("Temperatur 1"));
    QCOMPARE(rows[4][7], QString("  "));
    QCOMPARE(rows[5], (QStringList{"10", "3", "2026", "06", "00", "4.3", "Offen", "  ", "10", "3", "2026",
                                   "06", "00", "-16.0", "Geschlossen"}));
    // The last two rows: the left part blank, compartment B only.
    QCOMPARE(rows.last(), (QStringList{" ", " ", " ", " ", " ", " ", " ", " ", "10", "3", "2026", "12", "02",
                                       "-20.0", "Offen Alarm"}));
}

void TestExportPrint::eventExportNewestFirstWholeLog() {
    open(MODEL_RTU);
    // The events reach far outside the chart window: all of them are written.
    w->Supervision().Data().registry[w->Indice_Frigo_Selezionato].event_log.prepend(
        "01.01.2025 08:00 FAILURE PROBE S1");
    const QString path = dir.filePath("events.csv");
    File_Prompt::Queue_Name(path);
    w->Export_Eventi_Frigo();
    keep(path, "events.csv");
    const QVector<QStringList> rows = csvRows(path);
    QCOMPARE(rows.size(), 4 + 4);
    QCOMPARE(rows[1].join(';'),
             QString("Room: Store   -   Device: Fridge     IP:10.0.0.5  MB Address: 7   ---   RTU"));
    QCOMPARE(rows[3], QStringList());
    QCOMPARE(rows[4], QStringList{"10.03.2026 11:30 MAINS FAILURE"});
    QCOMPARE(rows[7], QStringList{"01.01.2025 08:00 FAILURE PROBE S1"});
}

// Names and event texts with the separator, a quote, a line break or a formula's first sign, read
// back by a csv reader: each stays one field of its own line, and no field starts a formula.
void TestExportPrint::hostileNamesStayInTheirFields() {
    w->Supervision().Data().settings.values.nome_centrale = "=HYPERLINK(\"http://x.test\";\"open\")";
    w->Supervision().Data().rooms[1].name = "Store;\nNorth";
    const int i = open(MODEL_STANDARD);
    w->Supervision().Data().registry[i].name = "@Fridge \"A\"";
    w->Supervision().Data().registry[i].event_log =
        QStringList{"-1 tab;split", "+cmd", "10.03.2026 11:30 MAINS FAILURE"};
    const QString data = dir.filePath("data.csv");
    const QString events = dir.filePath("events.csv");
    File_Prompt::Queue_Name(data);
    w->Export_Dati_Frigo();
    File_Prompt::Queue_Name(events);
    w->Export_Eventi_Frigo();
    const QString site = "'=HYPERLINK(\"http://x.test\";\"open\")  -  10.3.2026  12:00    sw 2.6";
    const QString device =
        "Room: Store;\nNorth   -   Device: @Fridge \"A\"     IP: 10.0.0.5   ---   STANDARD";
    const QVector<QStringList> rows = csvRows(data);
    QCOMPARE(rows.size(), 4 + 1 + 361);
    QCOMPARE(rows[0], QStringList{site});
    QCOMPARE(rows[1], QStringList{device});
    QCOMPARE(rows[4].size(), 7);
    QCOMPARE(rows[5].size(), 7);
    const QVector<QStringList> eventRows = csvRows(events);
    QCOMPARE(eventRows.size(), 4 + 3);
    QCOMPARE(eventRows[1], QStringList{device});
    QCOMPARE(eventRows[4], QStringList{"10.03.2026 11:30 MAINS FAILURE"});
    QCOMPARE(eventRows[5], QStringList{"'+cmd"});
    QCOMPARE(eventRows[6], QStringList{"'-1 tab;split"});
}

void TestExportPrint::cancelledDialogWritesNothing() {
    open(MODEL_STANDARD);
    const QString path = dir.filePath("never.pdf");
    const QStringList before = QDir(dir.path()).entryList(QDir::Files);
    w->Export_Dati_Frigo(); // no name queued: cancelled
    w->Export_Eventi_Frigo();
    w->Button_Nav_Print_MAIN();
    QCOMPARE(File_Prompt::Asked().size(), 3);
    QCOMPARE(File_Prompt::Asked()[2],
             QString("Save .pdf|Fridge 2026-03-10 06.00 - 2026-03-10 12.30.pdf|Save (*.pdf);;All Files (*)"));
    QVERIFY(User_Prompt::Shown().isEmpty());
    QVERIFY(!w->Timer_Print->isActive());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), before);
}

void TestExportPrint::unwritableTargetsReportTheirReason_data() {
    QTest::addColumn<int>("kind"); // 0 data, 1 events, 2 print
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("shown");
    for (int kind : {0, 1, 2}) {
        const char *name[] = {"data", "events", "print"};
        const QString cannotOpen = kind == 2 ? "Unable to write file" : "Unable to open file";
        QTest::newRow(qPrintable(QString("%1 into a missing folder").arg(name[kind])))
            << kind << "/nonexistent-folder/out.file" << cannotOpen + "|No such file or directory";
        QTest::newRow(qPrintable(QString("%1 onto a folder").arg(name[kind])))
            << kind << "/tmp" << cannotOpen + "|Is a directory";
        QTest::newRow(qPrintable(QString("%1 onto a full disk").arg(name[kind])))
            << kind << "/dev/full"
            << "Unable to write file|No space left on device";
    }
}

void TestExportPrint::unwritableTargetsReportTheirReason() {
    QFETCH(int, kind);
    QFETCH(QString, target);
    QFETCH(QString, shown);
    open(MODEL_COMBINED);
    startIdleCycle();
    File_Prompt::Queue_Name(target);
    if (kind == 0) {
        w->Export_Dati_Frigo();
    } else if (kind == 1) {
        w->Export_Eventi_Frigo();
    } else {
        w->Button_Nav_Print_MAIN();
        QVERIFY(Wait_For([&] { return !User_Prompt::Shown().isEmpty(); }, 20000));
        // The cycle runs again (from the failed render) and the print page is emptied.
        QVERIFY(w->Supervision().Cycle().Timer()->isActive());
        QCOMPARE(w->Supervision().Cycle().Timer()->interval(), Clock::Period(3000));
        QCOMPARE(w->Grafico_Stampa_1->graph(0)->dataCount(), 0);
    }
    QCOMPARE(User_Prompt::Shown(), QStringList{shown});
}

// A PDF that cannot be written whole (here a file size limit, as a full disk would) leaves no
// empty or cut file where the chosen one was, and an older file of that name as it was.
void TestExportPrint::failedWriteLeavesNoFile() {
    const QByteArray pdf = QByteArray("%PDF-1.4 page\n").repeated(8000); // 112 000 bytes
    const QString fresh = dir.filePath("fresh.pdf");
    const QString older = dir.filePath("older.pdf");
    QFile old(older);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("%PDF-1.4 the older print\n");
    old.close();
    const QStringList before = QDir(dir.path()).entryList(QDir::Files);
    struct rlimit saved;
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 16 * 1024;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const QString freshError = Whole_File::Write(fresh, pdf);
    const QString olderError = Whole_File::Write(older, pdf);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previousHandler);
    QVERIFY(!freshError.isEmpty());
    QVERIFY(!olderError.isEmpty());
    QVERIFY(!QFileInfo::exists(fresh));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("%PDF-1.4 the older print\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), before); // no file written beside it stays
    // Without the limit the same bytes go in whole.
    QCOMPARE(Whole_File::Write(fresh, pdf), QString());
    QCOMPARE(QFileInfo(fresh).size(), qint64(pdf.size()));
}

// Following moved the window to another day without touching the editors; the export puts the
// editors right without taking that as a choice of the user, so the window stays as shown.
void TestExportPrint::exportKeepsTheWindowShown() {
    open(MODEL_STANDARD);
    w->Inizio_Grafico = QDateTime(QDate(2026, 3, 9), QTime(20, 0));
    w->Fine_Grafico = QDateTime(QDate(2026, 3, 10), QTime(2, 0));
    w->Aggiorna_dati_Schermata_Frigo_Attuale(); // as the cycle's refresh leaves it: editors untouched
    QCOMPARE(w->dateEdit_Inizio->date(), NOW.date());
    QVERIFY(w->Bool_Date_Attive);
    const QString path = dir.filePath("window.csv");
    File_Prompt::Queue_Name(path);
    w->Export_Dati_Frigo();
    QCOMPARE(w->dateEdit_Inizio->date(), QDate(2026, 3, 9));
    QCOMPARE(w->Inizio_Grafico, QDateTime(QDate(2026, 3, 9), QTime(20, 0)));
    QCOMPARE(w->Fine_Grafico, QDateTime(QDate(2026, 3, 10), QTime(2, 0)));
    const QVector<QStringList> rows = csvRows(path);
    QCOMPARE(rows[2].join(';'),
             QString("From:  9.3.2026  Hour:  20:00   ---   To:  10.3.2026  Hour:  02:00"));
    QCOMPARE(rows.size(), 4 + 1 + 121); // the series begins at midnight
    // A date chosen afterwards is still the user's choice.
    QVERIFY(w->Bool_Date_Attive);
    w->dateEdit_Inizio->setDate(QDate(2026, 3, 8));
    QCOMPARE(w->Inizio_Grafico, QDateTime(QDate(2026, 3, 8), QTime(0, 0)));
}

// A month of a sample every 30 s: the chart gets about two points per pixel column and still
// the one warm reading; the export writes every sample of the window.
void TestExportPrint::longWindowPlottedByColumnsExportedWhole() {
    Refrigerator_Record r = Device("Fridge", 2, MODEL_STANDARD, STATE_NORMAL);
    const qint64 end = NOW.toSecsSinceEpoch();
    const int n = 30 * 2880;
    for (int k = n - 1; k >= 0; --k) {
        r.chart_temp_a.append(end - 30 * qint64(k), k == 40000 ? 19.5 : 4 + (k % 7) * 0.1);
        r.chart_door_a.append(end - 30 * qint64(k), k % 3000 == 0 ? 1 : 0);
    }
    w->Indice_Frigo_Selezionato = Add_Device(*w, r);
    w->Mostra_Schermata_Frigo();
    w->Inizio_Grafico = NOW.addSecs(-30 * (n - 1));
    w->Fine_Grafico = NOW;
    w->Aggiorna_dati_Schermata_Frigo_Attuale();
    const int columns = w->Grafico_1->width();
    QCPGraph *temperature = w->Grafico_1->graph(0);
    QVERIFY2(temperature->dataCount() <= 2 * (columns + 1) + 2,
             qPrintable(QString::number(temperature->dataCount())));
    QVERIFY(w->Grafico_1->graph(2)->dataCount() <= 2 * (columns + 1) + 2);
    bool found = false;
    QCOMPARE(temperature->data()->valueRange(found).upper, 19.5);
    QCOMPARE(temperature->data()->valueRange(found).lower, 4.0);
    QCOMPARE(temperature->data()->keyRange(found).lower, double(end - 30 * qint64(n - 1)));
    QCOMPARE(temperature->data()->keyRange(found).upper, double(end));
    // The value range is the one of every point.
    const Refrigerator_Record &d = w->Supervision().Data().registry[w->Indice_Frigo_Selezionato];
    const Window_Points all = Points_In_Window(d, {end - 30 * qint64(n - 1), end});
    QCOMPARE(all.temp_a.size(), n);
    const Value_Range range = Calcola_Range_Y(d, true, all.temp_a, all.temp_b);
    QCOMPARE(w->Grafico_1->yAxis->range().upper, range.upper());
    QCOMPARE(w->Grafico_1->yAxis->range().lower, range.lower());

    const QString path = dir.filePath("month.csv");
    File_Prompt::Queue_Name(path);
    w->Export_Dati_Frigo();
    const QVector<QStringList> rows = csvRows(path);
    QCOMPARE(rows.size(), 4 + 1 + n);
    int warm = 0;
    for (const QStringList &row : rows)
        warm += row.value(5) == "19.5";
    QCOMPARE(warm, 1);
}

void TestExportPrint::exportOnlyForTheDeviceScreen() {
    open(MODEL_STANDARD);
    w->Button_Nav_Export_MAIN();
    w->stackedWidget->setCurrentIndex(1); // a room opened meanwhile
    File_Prompt::Queue_Name(dir.filePath("stale.csv"));
    w->dialog_Choose_Export->pushButton_Dati->click();
    QVERIFY(File_Prompt::Asked().isEmpty());
    QVERIFY(!w->dialog_Choose_Export->isVisible());
    w->stackedWidget->setCurrentIndex(2);
    w->Indice_Frigo_Selezionato = 5; // a device that is gone
    w->Export_Eventi_Frigo();
    w->Button_Nav_Print_MAIN();
    QVERIFY(File_Prompt::Asked().isEmpty());
    QVERIFY(User_Prompt::Shown().isEmpty());
}

void TestExportPrint::settingsPathHidesTheChoice() {
    open(MODEL_STANDARD);
    w->Button_Nav_Export_MAIN();
    QVERIFY(w->dialog_Choose_Export->isVisible());
    bool hiddenWhenWaiting = false;
    // The settings path waits in its dialog; look there, then stop the cycle before it goes on.
    QTimer::singleShot(0, w, &MainWindow::Setting_Gear_Premuto);
    QTimer::singleShot(50, w, [&] {
        hiddenWhenWaiting = w->dialog_Attesa_Text->isVisible() && !w->dialog_Choose_Export->isVisible();
        w->Supervision().Cycle().Timer()->stop();
        w->dialog_Attesa_Text->close();
    });
    QVERIFY(Wait_For(
        [&] { return !w->dialog_Attesa_Text->isVisible() && int(w->Supervision().Cycle().State()) == 5; },
        5000));
    QVERIFY(hiddenWhenWaiting);
}

void TestExportPrint::cycleTicksWhileSaveDialogIsOpen_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("data export") << 0;
    QTest::newRow("event export") << 1;
    QTest::newRow("print") << 2;
}

void TestExportPrint::cycleTicksWhileSaveDialogIsOpen() {
    QFETCH(int, kind);
    open(MODEL_STANDARD);
    startIdleCycle();
    const QString path = dir.filePath(kind == 2 ? "cycle.pdf" : "cycle.csv");
    int ticksWhileOpen = 0;
    bool runningWhileOpen = false;
    File_Prompt::Set_Answerer([&](const QString &, const QString &) {
        const int before = w->Supervision().Cycle().Ticks();
        runningWhileOpen = w->Supervision().Cycle().Timer()->isActive();
        Wait_For([&] { return w->Supervision().Cycle().Ticks() >= before + 5; }, 10000);
        ticksWhileOpen = w->Supervision().Cycle().Ticks() - before;
        return path;
    });
    if (kind == 0)
        w->Export_Dati_Frigo();
    else if (kind == 1)
        w->Export_Eventi_Frigo();
    else
        w->Button_Nav_Print_MAIN();
    QVERIFY(runningWhileOpen);
    QVERIFY(ticksWhileOpen >= 5);
    if (kind == 2) {
        // Held for the render only; it runs again once the page is written.
        QVERIFY(!w->Supervision().Cycle().Timer()->isActive());
        QVERIFY(w->Timer_Print->isActive());
        const int ticks = w->Supervision().Cycle().Ticks();
        QVERIFY(Wait_For([&] { return !w->Timer_Print->isActive(); }, 20000));
        QCOMPARE(w->Supervision().Cycle().Ticks(), ticks);
        QCOMPARE(w->Supervision().Cycle().Timer()->interval(), Clock::Period(5000));
        QVERIFY(w->Supervision().Cycle().Timer()->isActive());
        QVERIFY(Wait_For([&] { return w->Supervision().Cycle().Ticks() > ticks; }, 5000));
    } else {
        QVERIFY(w->Supervision().Cycle().Timer()->isActive());
    }
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.read(4), QByteArray(kind == 2 ? "%PDF" : "Nort"));
    QVERIFY(User_Prompt::Shown().isEmpty());
}

void TestExportPrint::printRangeLimit_data() {
    QTest::addColumn<qint64>("length");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("exactly 2000000 s") << qint64(2000000) << true;
    QTest::newRow("2000001 s") << qint64(2000001) << false;
}

void TestExportPrint::printRangeLimit() {
    QFETCH(qint64, length);
    QFETCH(bool, allowed);
    w->Supervision().Data().settings.language_index = 1;
    open(MODEL_STANDARD);
    w->Fine_Grafico = NOW.addSecs(1800);
    w->Inizio_Grafico = w->Fine_Grafico.addSecs(-length);
    w->Aggiorna_dati_Schermata_Frigo_Attuale();
    startIdleCycle();
    w->Button_Nav_Print_MAIN(); // a name is never given: cancelled when asked
    QCOMPARE(w->Larghezza_Double_Grafico_Print, double(length));
    if (allowed) {
        QVERIFY(User_Prompt::Shown().isEmpty());
        // The dialog proposes the device and the shown window as the file's name.
        QCOMPARE(File_Prompt::Asked().size(), 1);
        const QStringList asked = File_Prompt::Asked().first().split('|');
        QCOMPARE(asked.size(), 3);
        QCOMPARE(asked[0], QString("Salvare .pdf"));
        QVERIFY2(asked[1].startsWith("Fridge 20") && asked[1].endsWith(".pdf"), qPrintable(asked[1]));
        QCOMPARE(asked[2], QString("Salvare (*.pdf);;All Files (*)"));
    } else {
        QCOMPARE(User_Prompt::Shown(),
                 QStringList{
                     "Stampa|Intervallo temporale troppo grande per la stampa, per favore ridurre grafico."});
        QVERIFY(File_Prompt::Asked().isEmpty());
    }
    // Neither the warning nor the dialog held the cycle.
    QVERIFY(w->Supervision().Cycle().Timer()->isActive());
    QVERIFY(!w->Timer_Print->isActive());
}

void TestExportPrint::printedPagePerModel_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("statusB");
    QTest::addColumn<QString>("file");
    QTest::newRow("combined, compartment 2 off") << int(MODEL_COMBINED) << int(STATE_OFF) << "combined.pdf";
    QTest::newRow("blood bank") << int(MODEL_BLOOD_BANK) << int(STATE_NORMAL) << "bloodbank.pdf";
    QTest::newRow("standard") << int(MODEL_STANDARD) << int(STATE_NOT_CONNECTED) << "standard.pdf";
}

void TestExportPrint::printedPagePerModel() {
    QFETCH(int, model);
    QFETCH(int, statusB);
    QFETCH(QString, file);
    open(model, statusB);
    w->Button_Nav_Show_legend_MAIN(); // legends on the screen are not printed
    QVERIFY(w->Grafico_1->legend->visible());
    // The cycle time of the print header.
    w->Supervision().Data().cycle_time = NOW.addSecs(-125);
    const QString path = dir.filePath(file);
    File_Prompt::Queue_Name(path);
    w->Button_Nav_Print_MAIN();

    // The page as filled for the render.
    QCOMPARE(w->label_Intestazione_Stampa->text(),
             QString("Store -- Fridge - From: 10.3.2026  6:0   To: 10.3.2026  12:30           "
                     "Printed: 10.3.2026  11:57"));
    QVERIFY(!w->Grafico_Stampa_1->legend->visible() && !w->Grafico_Stampa_2->legend->visible());
    QCOMPARE(w->Grafico_Stampa_1->graph(0)->dataCount(), 361);
    QCOMPARE(w->Grafico_Stampa_1->xAxis->range().lower, w->Grafico_1->xAxis->range().lower);
    QCOMPARE(w->Grafico_Stampa_1->yAxis->range(), w->Grafico_1->yAxis->range());
    const bool combined = model == MODEL_COMBINED;
    QCOMPARE(w->Grafico_Stampa_2->isHidden(), !combined);
    QCOMPARE(w->label_Titolo_Stampa_2->isHidden(), !combined);
    QCOMPARE(w->Grafico_Stampa_1->graph(1)->dataCount(), model == MODEL_BLOOD_BANK ? 361 : 0);

    QVERIFY(Wait_For([&] { return !w->Timer_Print->isActive(); }, 20000));
    QVERIFY(User_Prompt::Shown().isEmpty());
    QCOMPARE(w->Grafico_Stampa_1->graph(0)->dataCount(), 0); // emptied after the render
    keep(path, file);
    QCOMPARE(pdfPages(path), 1);
    // The page starts under the top margin and the 822 x 620 page fills the page's width, so it
    // reaches about half way down.
    const QImage page = pdfPicture(path);
    QVERIFY(!page.isNull());
    const QPair<double, double> ink = inkRows(page);
    QVERIFY2(ink.first > 0.04 && ink.first < 0.12, qPrintable(QString::number(ink.first)));
    QVERIFY2(ink.second > 0.45 && ink.second < 0.6, qPrintable(QString::number(ink.second)));
    // Its texts are text.
    const QStringList lines = pdfLines(path);
    const QString text = lines.join('\n');
    QVERIFY2(
        lines.contains("Store -- Fridge - From: 10.3.2026 6:0 To: 10.3.2026 12:30 Printed: 10.3.2026 11:57"),
        qPrintable(text));
    QVERIFY2(text.contains("IP Address: 10.0.0.5"), qPrintable(text));
    QVERIFY2(!text.contains(QChar(0x2026)), qPrintable(text)); // nothing on paper is shortened
    QCOMPARE(lines.contains("Fridge - Compartment 1"), combined);
    QCOMPARE(lines.contains("Fridge - Compartment 2 -- OFF"), combined);
    QCOMPARE(lines.contains("Fridge"), !combined);
}

QTEST_MAIN(TestExportPrint)
#include "tst_export_print.moc"
