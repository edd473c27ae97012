// Text of the data and event exports and of the print header: header lines per model and
// language, column heads and rows per model, door texts, the print range limit.
#include "base/Csv_Field.h"
#include "base/Refrigerator_Record.h"
#include "gui/Export_Lines.h"
#include "gui/Print_Rules.h"

#include <QTextStream>
#include <QtTest>

namespace {
// Checks the finished text of the exports and the print header character by character, so a
// changed blank, separator or zero fails a test. The helpers build the input: header() gives one
// fixed header in which only the model varies, fill() makes evenly spaced series, and dataLines()
// runs the writer into a string and splits it into lines. Times start as local dates, become epoch
// seconds and must come back as the same local hour and minute in the rows. The tests share this
// constant and no changing state, so they can run in any order.
const QDateTime AT_0805(QDate(2026, 12, 20), QTime(8, 5, 0));

// The time series hold doubles. Whole epoch seconds fit a double exactly, so no minute shifts
// through rounding.
double secs(const QDateTime &t) {
    return static_cast<double>(t.toSecsSinceEpoch());
}

Export_Lines::Header header(int model) {
    Export_Lines::Header h;
    h.site_name = "North Depot";
    h.now = AT_0805;
    h.model = model;
    h.room_name = "Lab";
    h.device_name = "Fridge 1";
    h.ip_address = "10.0.0.5";
    h.mb_address = 7;
    // The start hour is below ten and the end hour above it, so the period line shows both 02:05
    // and 14:35.
    h.window_start = QDateTime(QDate(2026, 12, 20), QTime(2, 5, 0));
    h.window_end = QDateTime(QDate(2026, 12, 21), QTime(14, 35, 0));
    return h;
}

// Returns the column heads as element 0 and the rows from element 1 on. An empty list means that
// nothing at all was written, which differs from a known model without points: that one still
// gives its heads.
QStringList dataLines(int model, const Window_Points &p, int language = 0) {
    QString text;
    QTextStream out(&text);
    Export_Lines::Write_Data(out, model, p, language);
    out.flush();
    if (text.isEmpty())
        return {};
    QStringList lines = text.split('\n');
    // Text that ends in a line feed splits into one extra empty element at the end. It is checked
    // and then removed, so the list size equals the number of lines written.
    if (lines.last() != QString()) // every line ends with a line feed
        return {"<last line without line feed>"};
    lines.removeLast();
    return lines;
}

// n points a minute apart from 08:05, temperatures from `first` in steps of `step`.
void fill(QVector<double> &times, QVector<double> &values, int n, double first, double step) {
    // Appends, so times and values grow by the same n. Each value is computed from the index, not
    // summed up: with first 4.04 and step -4.1, point 1 is -0.06 at 08:06.
    for (int i = 0; i < n; ++i) {
        times.append(secs(AT_0805) + 60.0 * i);
        values.append(first + step * i);
    }
}
} // namespace

class TestExportLines : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a test with its data by name: the function with the suffix _data fills the
    // rows and the test then runs once per row. Renaming one of them means renaming both.
    void headerLines_data();
    void headerLines();
    void headerHourAndMinuteForms();
    void columnHeads_data();
    void columnHeads();
    void rowsStandardAndDoorTexts();
    void rowsCombinedFiveAndSeven();
    void rowsBloodBank();
    void rowsProbeWithoutLeadingZeros();
    void emptyWindowAndUnknownModel();
    void eventsNewestFirst();
    void csvField_data();
    void csvField();
    void hostileNamesKeepTheirHeaderLines();
    void printRangeLimit();
    void printHeader();
};

void TestExportLines::headerLines_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("lines");
    const QString site = "North Depot  -  20.12.2026  08:05    sw 2.6";
    const QString period = "From:  20.12.2026  Hour:  02:05   ---   To:  21.12.2026  Hour:  14:35";
    const QString device = "Room: Lab   -   Device: Fridge 1     IP: 10.0.0.5   ---   ";
    // The expected list ends in an empty string because the header closes with a blank line, which
    // separates it from what follows.
    QTest::newRow("standard") << 0 << 0 << QStringList{site, device + "STANDARD", period, ""};
    QTest::newRow("combined") << 1 << 0 << QStringList{site, device + "COMBINED", period, ""};
    QTest::newRow("blood bank") << 2 << 0 << QStringList{site, device + "BLOOD BANK", period, ""};
    QTest::newRow("probe") << 4 << 0 << QStringList{site, device + "PROBE", period, ""};
    // Only this model carries the MB address, and its IP stands directly after the colon, while
    // the other models have a blank there.
    QTest::newRow("rtu") << 3 << 0
                         << QStringList{
                                site,
                                "Room: Lab   -   Device: Fridge 1     IP:10.0.0.5  MB Address: 7   ---   RTU",
                                period, ""};
    // The language changes the labels only. The site line, the dates and the model's name stay as
    // they are.
    QTest::newRow("rtu italian")
        << 3 << 1
        << QStringList{site,
                       "Stanza: Lab   -   Dispositivo: Fridge 1     IP:10.0.0.5  Indirizzo MB: 7   ---   RTU",
                       "Dal:  20.12.2026  Ora:  02:05   ---   Al:  21.12.2026  Ora:  14:35", ""};
    QTest::newRow("combined german")
        << 1 << 2
        << QStringList{site, "Raum: Lab   -   Geraet: Fridge 1     IP: 10.0.0.5   ---   COMBINED",
                       "Von:  20.12.2026  Zeit:  02:05   ---   Zu:  21.12.2026  Zeit:  14:35", ""};
    // The device line is left out, not written blank, so the period moves up to index 1 and the
    // list has three elements.
    QTest::newRow("unknown model: no device line") << 9 << 0 << QStringList{site, period, ""};
}

void TestExportLines::headerLines() {
    QFETCH(int, model);
    QFETCH(int, language);
    QFETCH(QStringList, lines);
    QCOMPARE(Export_Lines::Header_Lines(header(model), language), lines);
}

void TestExportLines::headerHourAndMinuteForms() {
    Export_Lines::Header h = header(0);
    h.site_name = "Site %1"; // a name is text, never a format
    h.now = QDateTime(QDate(2026, 1, 3), QTime(14, 30, 0));
    h.window_start = QDateTime(QDate(2026, 1, 2), QTime(9, 59, 0));
    h.window_end = QDateTime(QDate(2026, 1, 3), QTime(10, 0, 0));
    // Filling a template with chained QString::arg calls would fail here: in "Room: %1 Device: %2"
    // the room name "%2" becomes a place marker, and the device name would then land in both
    // places.
    h.room_name = "%2";
    const QStringList lines = Export_Lines::Header_Lines(h, 0);
    QCOMPARE(lines[0], QString("Site %1  -  3.1.2026  14:30    sw 2.6"));
    QCOMPARE(lines[1], QString("Room: %2   -   Device: Fridge 1     IP: 10.0.0.5   ---   STANDARD"));
    QCOMPARE(lines[2], QString("From:  2.1.2026  Hour:  09:59   ---   To:  3.1.2026  Hour:  10:00"));
}

void TestExportLines::columnHeads_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("head");
    QTest::newRow("standard") << 0 << 0 << "Day;Month;Year;Hour;Minute;Temperature;Door Status";
    QTest::newRow("rtu") << 3 << 0 << "Day;Month;Year;Hour;Minute;Temperature;Door Status";
    // The two halves have seven columns each, with a field of two blanks between them, so
    // compartment 2 begins at the ninth of 15 fields.
    QTest::newRow("combined") << 1 << 0
                              << "Day;Month;Year;Hour;Minute;Temperature 1;Door Status 1;  ;"
                                 "Day;Month;Year;Hour;Minute;Temperature 2;Door Status 2";
    QTest::newRow("blood bank")
        << 2 << 0 << "Day;Month;Year;Hour;Minute;Temperature Device;Temperature Product;Door Status";
    QTest::newRow("probe") << 4 << 0 << "Day;Month;Year;Hour;Minute;Temperature";
    QTest::newRow("combined italian") << 1 << 1
                                      << "Giorno;Mese;Anno;Ora;Minuto;Temperatura 1;Stato Porta 1;  ;"
                                         "Giorno;Mese;Anno;Ora;Minuto;Temperatura 2;Stato Porta 2";
    QTest::newRow("blood bank german")
        << 2 << 2 << "Tag;Monat;Jahr;Zeit;Minute;Temperatur Geraet;Temperatur Produkt;Turstatus";
}

void TestExportLines::columnHeads() {
    QFETCH(int, model);
    QFETCH(int, language);
    QFETCH(QString, head);
    // Without points the writer gives the heads alone, so the whole output must be this one line.
    QCOMPARE(dataLines(model, Window_Points(), language), QStringList{head});
}

void TestExportLines::rowsStandardAndDoorTexts() {
    Window_Points p;
    fill(p.time_temp_a, p.temp_a, 6, 4.04, -4.1);
    // 0 is closed, 1 open and 2 open with alarm. The unknown 7 follows a 2 and so repeats "Open
    // Alarm"; after a 0 it could not be told from a closed door.
    p.door_a = {0, 1, 2, 7, 0, 1};
    p.time_door_a = p.time_temp_a;
    const QStringList lines = dataLines(MODEL_STANDARD, p);
    QCOMPARE(lines.mid(1), (QStringList{"20;12;2026;08;05;4.0;Closed", "20;12;2026;08;06;-0.1;Open",
                                        "20;12;2026;08;07;-4.2;Open Alarm",
                                        "20;12;2026;08;08;-8.3;Open Alarm", // an unknown value keeps the text
                                        "20;12;2026;08;09;-12.4;Closed", "20;12;2026;08;10;-16.5;Open"}));
    // Door texts in Italian; a door series shorter than the temperatures keeps the last text.
    p.door_a = {1, 2};
    // Door states go with temperatures by position. The third row has no state of its own and
    // repeats the text of the second.
    QCOMPARE(dataLines(MODEL_RTU, p, 1).mid(1, 3),
             (QStringList{"20;12;2026;08;05;4.0;Aperta", "20;12;2026;08;06;-0.1;Aperta Allarme",
                          "20;12;2026;08;07;-4.2;Aperta Allarme"}));
}

void TestExportLines::rowsCombinedFiveAndSeven() {
    Window_Points p;
    fill(p.time_temp_a, p.temp_a, 5, 4, 0.5);
    fill(p.time_temp_b, p.temp_b, 7, -18, -0.5);
    p.door_a = {0, 0, 1, 0, 0};
    p.door_b = {1, 0, 0, 0, 0, 2, 0};
    const QStringList lines = dataLines(MODEL_COMBINED, p);
    // The longer series sets the number of rows: 5 and 7 points give 7 rows, plus the heads.
    QCOMPARE(lines.size(), 1 + 7);
    QCOMPARE(lines[1], QString("20;12;2026;08;05;4.0;Closed;  ;20;12;2026;08;05;-18.0;Open"));
    QCOMPARE(lines[3], QString("20;12;2026;08;07;5.0;Open;  ;20;12;2026;08;07;-19.0;Closed"));
    QCOMPARE(lines[5], QString("20;12;2026;08;09;6.0;Closed;  ;20;12;2026;08;09;-20.0;Closed"));
    // Where compartment 1 has run out, eight fields of one blank each stand in its place and keep
    // the other half in its own columns.
    QCOMPARE(lines[6], QString(" ; ; ; ; ; ; ; ;20;12;2026;08;10;-20.5;Open Alarm"));
    QCOMPARE(lines[7], QString(" ; ; ; ; ; ; ; ;20;12;2026;08;11;-21.0;Closed"));
    // More A points than B: the rows end after the left part.
    std::swap(p.time_temp_a, p.time_temp_b);
    // Times, temperatures and doors have to be swapped together, or a series would no longer match
    // its times in length.
    std::swap(p.temp_a, p.temp_b);
    std::swap(p.door_a, p.door_b);
    const QStringList swapped = dataLines(MODEL_COMBINED, p);
    QCOMPARE(swapped.size(), 1 + 7);
    QCOMPARE(swapped[7], QString("20;12;2026;08;11;-21.0;Closed;  ;"));
}

void TestExportLines::rowsBloodBank() {
    Window_Points p;
    fill(p.time_temp_a, p.temp_a, 3, 4, 0.26);
    fill(p.time_temp_b, p.temp_b, 2, 3.5, 0.1);
    p.door_a = {0, 2, 1};
    // The row has one date and one door, both from the cabinet series. The values 4, 4.26 and 4.52
    // round to 4.0, 4.3 and 4.5; the empty product field in the last row keeps the door in the
    // eighth column.
    QCOMPARE(dataLines(MODEL_BLOOD_BANK, p).mid(1),
             (QStringList{"20;12;2026;08;05;4.0;3.5;Closed", "20;12;2026;08;06;4.3;3.6;Open Alarm",
                          // a product point missing beside the cabinet point: an empty field
                          "20;12;2026;08;07;4.5;;Open"}));
}

void TestExportLines::rowsProbeWithoutLeadingZeros() {
    Window_Points p;
    p.time_temp_a = {secs(AT_0805), secs(QDateTime(QDate(2026, 12, 20), QTime(14, 30, 0)))};
    p.temp_a = {21.46, -0.04};
    // Hour and minute are unpadded for this model, 8;5 where the others write 08;05. Rounding
    // -0.04 to one decimal keeps the sign, hence -0.0.
    QCOMPARE(dataLines(MODEL_PROBE, p).mid(1), (QStringList{"20;12;2026;8;5;21.5", "20;12;2026;14;30;-0.0"}));
}

void TestExportLines::emptyWindowAndUnknownModel() {
    Window_Points p;
    QCOMPARE(dataLines(MODEL_COMBINED, p).size(), 1); // the column heads only
    // With points present, the empty result can only come from the unknown model, for which not
    // even the heads are written.
    fill(p.time_temp_a, p.temp_a, 3, 4, 0);
    QCOMPARE(dataLines(9, p), QStringList());
}

void TestExportLines::eventsNewestFirst() {
    // The order comes from the position in the log, which is kept oldest first; no date is read
    // from the texts.
    QCOMPARE(Export_Lines::Newest_First({"first", "second", "third"}),
             (QStringList{"third", "second", "first"}));
    QCOMPARE(Export_Lines::Newest_First({}), QStringList());
}

// The one field function of every CSV the program writes.
void TestExportLines::csvField_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("field");
    const QChar semi(';'), comma(',');
    QTest::newRow("plain") << "Cella 1" << semi << "Cella 1";
    QTest::newRow("empty") << "" << semi << "";
    QTest::newRow("utf-8") << QString::fromUtf8("Kühlraum Süd") << semi << QString::fromUtf8("Kühlraum Süd");
    QTest::newRow("equals") << "=1+2" << semi << "'=1+2";
    QTest::newRow("plus") << "+49 30 1234" << semi << "'+49 30 1234";
    // This holds for text fields. Temperatures do not get the apostrophe: the row tests expect a
    // bare -4.2, so that a spreadsheet still reads a number.
    QTest::newRow("minus") << "-18 freezer" << semi << "'-18 freezer";
    QTest::newRow("at") << "@SUM(A1)" << semi << "'@SUM(A1)";
    QTest::newRow("tab") << "\t=1" << semi << "'\t=1";
    QTest::newRow("formula sign inside") << "a=b-c" << semi << "a=b-c";
    QTest::newRow("own separator") << "Lab;2" << semi << "\"Lab;2\"";
    // Only the separator of the file being written forces quotes, so callers must pass the one
    // they use.
    QTest::newRow("other separator") << "Lab;2" << comma << "Lab;2";
    QTest::newRow("comma in report") << "Hall, 2" << comma << "\"Hall, 2\"";
    QTest::newRow("line feed") << "two\nlines" << semi << "\"two\nlines\"";
    QTest::newRow("carriage return") << "two\rlines" << comma << "\"two\rlines\"";
    QTest::newRow("quotes") << "say \"hi\"" << comma << "\"say \"\"hi\"\"\"";
    // The apostrophe goes in before the quoting and ends up inside the quotes. Quotes alone would
    // not help, since a reader strips them and the field would start with the equals sign again.
    QTest::newRow("formula with separator")
        << "=HYPERLINK(\"x\";1)" << semi << "\"'=HYPERLINK(\"\"x\"\";1)\"";
}

void TestExportLines::csvField() {
    QFETCH(QString, text);
    QFETCH(QChar, separator);
    QFETCH(QString, field);
    QCOMPARE(Csv_Field(text, separator), field);
}

// A name with the separator or a line break stays inside its header line; one that starts like a
// formula is not run.
void TestExportLines::hostileNamesKeepTheirHeaderLines() {
    Export_Lines::Header h = header(MODEL_STANDARD);
    h.site_name = "=cmd()";
    h.room_name = "Lab;2";
    h.device_name = "Fri\ndge";
    const QStringList lines = Export_Lines::Header_Lines(h, 0);
    // Four elements, although one of them contains a line feed. Each header line is escaped as a
    // whole, as a single field, so the quotes enclose the full device line and not just the name.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], QString("'=cmd()  -  20.12.2026  08:05    sw 2.6"));
    QCOMPARE(lines[1], QString("\"Room: Lab;2   -   Device: Fri\ndge     IP: 10.0.0.5   ---   STANDARD\""));
    // Reverses the log and escapes each entry: "plain" comes first as the last one logged, "-x"
    // gets an apostrophe, and the entry with a semicolon is quoted.
    QCOMPARE(Export_Lines::Event_Lines({"20.12.2026 - 08:05 - a;b", "-x", "plain"}),
             (QStringList{"plain", "'-x", "\"20.12.2026 - 08:05 - a;b\""}));
}

void TestExportLines::printRangeLimit() {
    QVERIFY(Print_Rules::Window_Printable(2000000));
    QVERIFY(!Print_Rules::Window_Printable(2000001));
    // The limit itself is still allowed, and half a second more is refused, so the length must not
    // be cut to a whole number before the comparison.
    QVERIFY(!Print_Rules::Window_Printable(2000000.5));
    QVERIFY(Print_Rules::Window_Printable(1501));
}

void TestExportLines::printHeader() {
    const QDateTime start(QDate(2026, 12, 20), QTime(8, 5, 0));
    const QDateTime end(QDate(2026, 12, 21), QTime(0, 0, 0));
    const QDateTime printed(QDate(2026, 12, 20), QTime(14, 30, 9));
    // Window times are unpadded here, 8:5 and 0:0, unlike the 08:05 of the export header. The
    // seconds of the print time are dropped.
    QCOMPARE(Print_Rules::Header("Lab", "Fridge 1", start, end, printed, 0),
             QString("Lab -- Fridge 1 - From: 20.12.2026  8:5   To: 21.12.2026  0:0           Printed: "
                     "20.12.2026  14:30"));
    QCOMPARE(Print_Rules::Header("Lab", "Fridge 1", start, end, printed, 2),
             QString("Lab -- Fridge 1 - Von: 20.12.2026  8:5   Zu: 21.12.2026  0:0           Gedruckt: "
                     "20.12.2026  14:30"));
}

// Runs the tests without an application object. A test that needs widgets would need QTEST_MAIN
// instead.
QTEST_APPLESS_MAIN(TestExportLines)
#include "tst_export_lines.moc"
