// Texts on the screens at the default window size in all three languages: names, device values
// and server replies shown as plain text, every text whole or shortened with "…", never cut; the
// device tree's columns, the second chart's legend, the test-mail dialog and the disabled look of
// the dialog buttons.
#include "base/Clock.h"
#include "gui/Dialog_Insert_Email_Test.h"
#include "gui/Eliding_Label.h"
#include "gui/MainWindow.h"
#include "gui/MyButton.h"
#include "gui/Panel_View.h"
#include "gui/Pannello_Frigo.h"
#include "gui/Style_Helpers.h"
#include "gui/Tree_Column_Fit.h"
#include "tests/support/gui/Screen_Fixture.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QtTest>
#include <qcustomplot.h>

using namespace Screen_Fixture;
using C = Panel_View::Cell;

namespace {
// Serves both as the test clock and as the time of the last cycle, so the data on screen is never
// older than "now".
const QDateTime NOW(QDate(2026, 3, 10), QTime(12, 0, 0));
// Serves as a room name, a device name and a server reply. Drawn as rich text it would lose its
// tags, which is what the tests look for.
const QString MARKUP = QStringLiteral("550 <b>Denied</b> <font color=red size=6>OK: sent</font>");
const QChar ELLIPSIS(0x2026);

// The room left for text: the contents less the label's margin on both sides. Contents 100 pixels
// wide with a margin of 4 leave 92.
QRect textRect(const QLabel *l) {
    return l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
}

// Measures line by line, since the advance of a text with line breaks in it would add the lines
// together. An empty text gives 0.
int widestLine(const QFont &font, const QString &text) {
    const QFontMetrics fm(font);
    int need = 0;
    for (const QString &line : text.split('\n'))
        need = qMax(need, fm.horizontalAdvance(line));
    return need;
}

// How many pixels the widest line of the label's text lacks; 0 when it fits.
int missing(QLabel *l) {
    // Applies the style sheet's font first; before that, font() may still give the default one and
    // the measure would be wrong.
    l->ensurePolished();
    return qMax(0, widestLine(l->font(), l->text()) - textRect(l).width());
}

// The same for a button, whose text also keeps clear of its border.
int missing(QPushButton *b) {
    b->ensurePolished();
    // Six pixels of the width are kept for the border: a button 100 wide has room for 94, so a
    // text of 96 lacks 2.
    return qMax(0, widestLine(b->font(), b->text()) - (b->width() - 6));
}

// For an Eliding_Label text() keeps the whole text and shownText() gives what is drawn, so
// comparing the two reveals a shortening. A plain label has just the one.
QString shown(QLabel *l) {
    auto *e = qobject_cast<Eliding_Label *>(l);
    return e ? e->shownText() : l->text();
}

// A device whose values take much room: signs, three digits and a decimal everywhere, and an
// address of full length. If these fit, shorter values of the same kind fit too.
Refrigerator_Record longest(int model, int status) {
    Refrigerator_Record d = Device("BLOOD BANK 1", 1, model, status);
    d.name = model == MODEL_COMBINED ? "Fridge-freezer" : d.name;
    d.ip_address = "192.168.100.200";
    d.description = "Blood-bank refrigerator";
    d.mb_address = 247;
    d.last_door_a = d.last_door_b = 2; // the longest door text
    d.last_temp_a = d.last_temp_b = -100.4f;
    d.setpoint_a = d.setpoint_b = -100.5f;
    d.alarm_high_a = d.alarm_high_b = -100.5f;
    d.alarm_low_a = d.alarm_low_b = -110.5f;
    d.high_limit = -100.5f;
    d.low_limit = -110.5f;
    return d;
}

// The background colour of a widget, taken halfway across but a quarter of the way down, above the
// line of text in the middle. For a button of 130 by 40 that is the pixel at 65, 10.
QColor centre(QWidget *w) {
    const QImage img = w->grab().toImage();
    return img.pixelColor(img.width() / 2, img.height() / 4);
}
} // namespace

// Checks what the user can read on the real widgets, by comparing the width each text needs with
// the room it has. A new MainWindow is made before every test and every data row, and deleted
// after it. The window tests add rooms and devices, choose a language and the default size with
// showAt, open a screen and call settle before they measure; measured earlier, the widgets might
// still have their old geometry. The two data-driven fitting tests and the dialog tests do not use
// the window.
class TestScreenTexts : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fitLines_data();
    void fitLines();
    void fitColumnWidths_data();
    void fitColumnWidths();
    void namesAndRepliesArePlainText();
    void panelAndHeaderWholeAtDefaultSize_data();
    void panelAndHeaderWholeAtDefaultSize();
    void tooLongValuesAreShortenedNotCut();
    void treeColumnsFitTheirTexts();
    void roomScreenTextsWhole();
    void secondLegendSmallAndDoorEntryFollowsTheSeries();
    void testMailDialogTextsWhole();
    void disabledDialogButtonsLookDisabled();

private:
    MainWindow *w = nullptr;
    void showAt(int language);
    void settle();
};

void TestScreenTexts::init() {
    // The clock is set before the window is built, so a time read during construction is already
    // the test's.
    Clock::Set_Test_Time(NOW, 0.0);
    w = new MainWindow();
    w->Costruisci_Interfaccia();
    w->Supervision().Cycle().Set_State(Cycle_State(0));
    w->Supervision().Data().cycle_time = NOW;
}

void TestScreenTexts::cleanup() {
    // The window goes while the test clock still holds, and only then does real time return.
    delete w;
    w = nullptr;
    Clock::Reset();
}

// Puts the window in a language (0 English, 1 Italian, 2 German) at the default size. It renews
// the tree's header but opens no screen, so callers open theirs afterwards to have it in the new
// language.
void TestScreenTexts::showAt(int language) {
    w->Supervision().Data().settings.language_index = language;
    w->Aggiorna_Intestazione_Albero();
    w->show();
    // A resize cannot go below the minimum the contents ask for, so the later checks for a width
    // of 1300 notice a text that pushes the window wider.
    w->resize(1300, 680);
    settle();
}

void TestScreenTexts::settle() {
    // Handling one layout request can post another, so a single turn of the event loop may not be
    // enough.
    for (int i = 0; i < 3; ++i)
        QTest::qWait(1);
}

void TestScreenTexts::fitLines_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("widthInX"); // the width in widths of an "x"
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<QStringList>("expected"); // "…" stands for the mark at the end of a line
    QTest::newRow("fits") << "abc\ndef" << 10 << 5 << false << QStringList{"abc", "def"};
    // Twenty x's in a width of ten: the mark takes one place, which leaves nine x's. The short
    // second line is not touched.
    QTest::newRow("each line elided")
        << "xxxxxxxxxxxxxxxxxxxx\nxx" << 10 << 5 << false << QStringList{"xxxxxxxxx…", "xx"};
    // "xxx xxx" takes 7 of the 8 places and a third word would need 11. The space at the break
    // belongs to neither line.
    QTest::newRow("wrapped at words") << "xxx xxx xxx" << 8 << 5 << true << QStringList{"xxx xxx", "xxx"};
    QTest::newRow("a word too long breaks anywhere")
        << "xxxxxxxxxxxxxxxx" << 8 << 5 << true << QStringList{"xxxxxxxx", "xxxxxxxx"};
    // Two of the four words are left out, so the second line takes the mark; with it the line
    // fills its 4 places exactly.
    QTest::newRow("lines left out mark the last kept")
        << "xxx xxx xxx xxx" << 4 << 2 << true << QStringList{"xxx", "xxx…"};
    // 4 << 20 is 4194304 characters, for two lines of eight. Fitting them must not take time that
    // grows steeply with the length of the text.
    QTest::newRow("a reply of megabytes")
        << QString(4 << 20, 'x') << 8 << 2 << true << QStringList{"xxxxxxxx", "xxxxxxx…"};
    // "b" fits by itself and is marked all the same, because "c" was dropped after it.
    QTest::newRow("paragraphs left out mark the last kept")
        << "a\nb\nc" << 8 << 2 << false << QStringList{"a", "b…"};
}

void TestScreenTexts::fitLines() {
    QFETCH(QString, text);
    QFETCH(int, widthInX);
    QFETCH(int, maxLines);
    QFETCH(bool, wrap);
    QFETCH(QStringList, expected);
    QFont font("DejaVu Sans Mono", 10);
    const QFontMetrics fm(font);
    // A little more than the x's, less than one more: a mono font makes the widths exact.
    const int width = widthInX * fm.horizontalAdvance('x') + fm.horizontalAdvance('x') / 2;
    const QStringList lines = Fit_Lines(text, font, width, maxLines, wrap);
    // The copy is for comparing; the widths below are measured on the lines as they were returned.
    QStringList marked = lines;
    for (QString &l : marked)
        l.replace(ELLIPSIS, QStringLiteral("…"));
    QCOMPARE(marked, expected);
    for (const QString &l : lines)
        QVERIFY2(fm.horizontalAdvance(l) <= width, qPrintable(l));
}

void TestScreenTexts::fitColumnWidths_data() {
    QTest::addColumn<QVector<int>>("wanted");
    QTest::addColumn<int>("available");
    QTest::addColumn<QVector<int>>("expected");
    // Column 1 gives way first, then 0, then 2, each down to 40 pixels before any goes below.
    QTest::newRow("all fit") << QVector<int>{100, 80, 60} << 300 << QVector<int>{100, 80, 60};
    // The sum is exactly what is available, so the limit itself still counts as fitting.
    QTest::newRow("exactly") << QVector<int>{100, 80, 60} << 240 << QVector<int>{100, 80, 60};
    // 360 wanted and 300 available: the 60 missing all come from column 1.
    QTest::newRow("the first gives way") << QVector<int>{100, 200, 60} << 300 << QVector<int>{100, 140, 60};
    // 210 are missing. Column 1 gives 160 and stops at 40, then column 0 gives the other 50.
    QTest::newRow("down to its floor, then the next")
        << QVector<int>{150, 200, 60} << 200 << QVector<int>{100, 40, 60};
    QTest::newRow("all at their floors") << QVector<int>{150, 200, 60} << 120 << QVector<int>{40, 40, 40};
    // The floors add up to 120, 20 more than there is, so column 1 goes below its floor first.
    QTest::newRow("below the floors in order")
        << QVector<int>{150, 200, 60} << 100 << QVector<int>{40, 20, 40};
    // A column that wants less than 40 has its own width as its floor. Here the floors make 110,
    // and column 1 gives the 10 missing.
    QTest::newRow("a narrow column is never widened")
        << QVector<int>{150, 200, 30} << 100 << QVector<int>{40, 30, 30};
    QTest::newRow("no room") << QVector<int>{150, 200, 60} << 0 << QVector<int>{0, 0, 0};
}

void TestScreenTexts::fitColumnWidths() {
    QFETCH(QVector<int>, wanted);
    QFETCH(int, available);
    QFETCH(QVector<int>, expected);
    // The list is the order in which columns give way and 40 is the floor. The tree uses another
    // order, so the function must follow the list and not the column numbers.
    QCOMPARE(Fit_Column_Widths(wanted, available, {1, 0, 2}, 40), expected);
}

// A name or a reply that looks like markup is shown as typed, tags and all.
void TestScreenTexts::namesAndRepliesArePlainText() {
    Add_Room(*w, 1, MARKUP);
    Refrigerator_Record d = longest(MODEL_BLOOD_BANK, STATE_NORMAL);
    d.name = MARKUP;
    d.ip_address = "<i>10.0.0.1</i>";
    w->Indice_Frigo_Selezionato = Add_Device(*w, d);
    showAt(0);
    w->Mostra_Schermata_Room(1, MARKUP, STATE_NORMAL);
    w->Mostra_Schermata_Frigo();
    settle();

    Dialog_Insert_Email_Test dialog;
    dialog.Prepara_Dialogo(0);
    dialog.pushButton_Send->click();
    dialog.Mostra_Risultato(1, QString(), MARKUP);

    const QVector<QPair<const char *, QLabel *>> labels = {
        {"room title", w->label_Titolo_Room},
        {"device title", w->label_Titolo_Frigo},
        {"panel IP value", w->pannello_Frigo->label(C::IP_VALUE)},
        {"test mail result", dialog.label_Wait},
    };
    for (const auto &l : labels) {
        // With Qt's default format a label guesses from the text whether it is rich, so the format
        // must be set explicitly.
        QVERIFY2(l.second->textFormat() == Qt::PlainText, l.first);
        // Escaping the text instead would leave "&lt;" in it, which this check does not accept.
        QVERIFY2(l.second->text().contains(QLatin1String("<")), l.first);
    }
    // The reply may be wrapped: a break at a space drops the space and a break inside a word adds
    // a line end. Both are removed before comparing, so just the visible characters count.
    QCOMPARE(shown(dialog.label_Wait).remove('\n').remove(' '), QString(MARKUP).remove(' '));
    QVERIFY(shown(w->pannello_Frigo->label(C::IP_VALUE)) == QLatin1String("<i>10.0.0.1</i>"));
    for (int c = 0; c < Panel_View::CELL_COUNT; ++c)
        QVERIFY(w->pannello_Frigo->label(C(c))->textFormat() == Qt::PlainText);
    QVERIFY(w->label_Titolo_Stampa->textFormat() == Qt::PlainText &&
            w->label_Titolo_Stampa_2->textFormat() == Qt::PlainText);
}

void TestScreenTexts::panelAndHeaderWholeAtDefaultSize_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("status");
    const char *const languages[3] = {"en", "it", "de"};
    const char *const models[5] = {"standard", "combined", "blood bank", "rtu", "probe"};
    // Three languages, five models and two states give 30 rows. The row's name tells the states
    // apart by zero and nonzero.
    for (int l = 0; l < 3; ++l)
        for (int m = 0; m < 5; ++m)
            for (int s : {STATE_NOT_CONNECTED, STATE_ALARM})
                QTest::addRow("%s %s %s", languages[l], models[m], s ? "alarm" : "not connected")
                    << l << m << s;
}

void TestScreenTexts::panelAndHeaderWholeAtDefaultSize() {
    QFETCH(int, language);
    QFETCH(int, model);
    QFETCH(int, status);
    Add_Room(*w, 1, "Blood bank");
    w->Indice_Frigo_Selezionato = Add_Device(*w, longest(model, status));
    showAt(language);
    w->Mostra_Schermata_Frigo();
    settle();
    QCOMPARE(w->width(), 1300); // nothing widened the window

    int visible = 0;
    for (int c = 0; c < Panel_View::CELL_COUNT; ++c) {
        QLabel *l = w->pannello_Frigo->label(C(c));
        // isHidden is true for cells hidden on purpose. Testing isVisible would also skip cells
        // whose parent is not shown, and the loop could pass without measuring them.
        if (l->isHidden())
            continue;
        ++visible;
        QVERIFY2(missing(l) == 0, qPrintable(QString("%1 lacks %2 px").arg(l->text()).arg(missing(l))));
        QCOMPARE(shown(l), l->text());
    }
    // Guards the loop above, which would pass if every cell were hidden.
    QVERIFY(visible >= 9);
    if (model == MODEL_BLOOD_BANK)
        QCOMPARE(shown(w->pannello_Frigo->label(C::IP_VALUE)), QString("192.168.100.200"));
    for (QLabel *l : {w->label_Titolo_Frigo, w->label_Dal, w->label_Al}) {
        QVERIFY2(missing(l) == 0, qPrintable(l->text()));
        QCOMPARE(shown(l), l->text());
    }
    // The combined model has a second chart with its own title. Its rows measure the buttons after
    // the presses below, those of the other models before any press, so both texts of a button get
    // checked.
    if (model == MODEL_COMBINED) {
        QVERIFY2(missing(w->label_Titolo_Frigo_2) == 0, qPrintable(w->label_Titolo_Frigo_2->text()));
        // The legend button says "Hide Legend" once pressed: both of its texts must fit.
        w->Button_Nav_Show_legend_MAIN();
        w->Button_Nav_Hide_Door_Status_MAIN();
        settle();
    }
    for (QPushButton *b : {w->pushButton_Move_SX, w->pushButton_Move_DX, w->pushButton_Zoom_IN,
                           w->pushButton_Zoom_OUT, w->pushButton_Today, w->pushButton_Hide_Door,
                           w->pushButton_Legend, w->pushButton_Print, w->pushButton_Export})
        QVERIFY2(missing(b) == 0, qPrintable(b->text()));
}

// A value no device gives (an address typed with a comment, say) and a very long device name are
// shortened with "…" to the room there is; the window keeps its size.
void TestScreenTexts::tooLongValuesAreShortenedNotCut() {
    Add_Room(*w, 1, "Blood bank");
    Refrigerator_Record d = longest(MODEL_BLOOD_BANK, STATE_NORMAL);
    d.ip_address = "192.168.100.200 (old controller, replaced in March by the new one)";
    d.name = QString("Blood bank refrigerator of the second floor, ").repeated(4);
    w->Indice_Frigo_Selezionato = Add_Device(*w, d);
    showAt(2);
    w->Mostra_Schermata_Frigo();
    settle();
    QCOMPARE(w->width(), 1300);
    // One label from the panel and one from the header: each must end in the mark and still stay
    // inside its own text area.
    for (QLabel *l : {w->pannello_Frigo->label(C::IP_VALUE), w->label_Titolo_Frigo}) {
        const QString s = shown(l);
        QVERIFY2(s.endsWith(ELLIPSIS), qPrintable(s));
        // A label squeezed until little more than the mark remained would pass the other checks.
        QVERIFY(s.size() > 10);
        QVERIFY(QFontMetrics(l->font()).horizontalAdvance(s) <= textRect(l).width());
        QCOMPARE(l->text(), l == w->label_Titolo_Frigo ? d.name : d.ip_address); // the whole text is kept
    }
    // The other values are still whole.
    QCOMPARE(shown(w->pannello_Frigo->label(C::LOW_B_VALUE)), QString::fromUtf8("-110.5 °C"));
    QCOMPARE(missing(w->pannello_Frigo->label(C::LOW_B_CAPTION)), 0);
}

// Columns as wide as their texts while they fit, the description giving way first, then the
// model; never wider than the tree, on every screen.
void TestScreenTexts::treeColumnsFitTheirTexts() {
    Add_Room(*w, 1, "Cold room 1");
    Add_Room(*w, 2, "Blood bank");
    Add_Device(*w, Device("Fridge-freezer", 1, MODEL_COMBINED, 1));
    Refrigerator_Record bb = longest(MODEL_BLOOD_BANK, STATE_NORMAL);
    bb.room_id = 2;
    w->Indice_Frigo_Selezionato = Add_Device(*w, bb);
    w->TREE->expandAll();
    QTreeWidget *t = w->TREE;
    // sizeHintForColumn is public in QAbstractItemView but protected in QTreeView, so it is called
    // through the base class.
    const QAbstractItemView *view = t;
    QVector<int> wanted;
    // Works out the expected widths from what the columns want and compares. It leaves those
    // wishes in "wanted", which the checks after the call read, so it must run before them.
    auto check = [&](const QString &where) {
        settle();
        wanted.clear();
        for (int c = 0; c < 3; ++c)
            wanted << qMax(view->sizeHintForColumn(c), t->header()->sectionSizeHint(c));
        const int room = t->viewport()->width();
        // Column 1, the description, gives way first, then the model in column 2, and the names in
        // column 0 last.
        const QVector<int> fit = Fit_Column_Widths(wanted, room, {1, 2, 0}, 40);
        QVERIFY2(t->columnWidth(0) == fit[0] && t->columnWidth(1) == fit[1], qPrintable(where));
        QVERIFY2(t->header()->length() <= room, qPrintable(where));
        QVERIFY2(!t->horizontalScrollBar()->isVisible(), qPrintable(where));
    };
    for (int language = 0; language < 3; ++language) {
        showAt(language);
        // On the logo screen the tree has its full width: the names are whole, and so are the
        // models and their header but for the German one ("Kühlschrank Modell").
        check(QString("logo screen, language %1").arg(language));
        QVERIFY(t->columnWidth(0) >= wanted[0]);
        QVERIFY(t->columnWidth(1) >= 40);
        // In German the description is already at its floor of 40 and the names stay whole, so the
        // model gets the rest: in a viewport of 400 with names of 150 that is 210.
        if (language < 2)
            QVERIFY(t->columnWidth(2) >= wanted[2]);
        else
            QCOMPARE(t->columnWidth(2), t->viewport()->width() - wanted[0] - 40);
    }
    // The device screen takes more room: the tree is narrower and the columns follow.
    w->Mostra_Schermata_Frigo();
    for (int language = 0; language < 3; ++language) {
        showAt(language);
        // Opened again after showAt, which does not rebuild the screen for the new language.
        w->Mostra_Schermata_Frigo();
        check(QString("device screen, language %1").arg(language));
    }
}

void TestScreenTexts::roomScreenTextsWhole() {
    Add_Room(*w, 1, "Blood bank");
    for (int i = 0; i < 3; ++i)
        Add_Device(*w, longest(i, STATE_NORMAL));
    for (int language = 0; language < 3; ++language) {
        showAt(language);
        w->Mostra_Schermata_Room(1, "Blood bank", STATE_NORMAL);
        settle();
        QCOMPARE(w->width(), 1300);
        QCOMPARE(missing(w->label_Titolo_Room), 0);
        QCOMPARE(shown(w->label_Titolo_Room), w->label_Titolo_Room->text());
        // The pool can hold buttons that no device uses at the moment; these are hidden and their
        // texts do not matter.
        for (MyButton *b : w->Pool_Bottoni)
            QVERIFY2(b->isHidden() || missing(b) == 0, qPrintable(b->text()));
        // Just the first two lines, name and address, are compared, as they are the same in all
        // three languages.
        QCOMPARE(w->Pool_Bottoni[0]->text().section('\n', 0, 1),
                 QString("BLOOD BANK 1\nBASE - 192.168.100.200"));
    }
    // A name too long for its button is shortened, whole in the tooltip.
    Refrigerator_Record d = longest(MODEL_STANDARD, STATE_NORMAL);
    d.name = QString("Refrigerator of the blood bank on the second floor, ").repeated(3);
    Add_Device(*w, d);
    // The screen is opened again so that the device added just now gets a button, the fourth, at
    // index 3.
    w->Mostra_Schermata_Room(1, "Blood bank", STATE_NORMAL);
    settle();
    MyButton *b = w->Pool_Bottoni[3];
    QVERIFY(b->text().section('\n', 0, 0).endsWith(ELLIPSIS));
    QCOMPARE(b->text().section('\n', 1, 1), QString("BASE - 192.168.100.200"));
    // The tooltip repeats the button line by line with the full name in place of the shortened
    // one; section from 2 takes everything after the address.
    QCOMPARE(b->toolTip(), d.name + "\nBASE - 192.168.100.200\n" + b->text().section('\n', 2));
    QCOMPARE(missing(b), 0);
}

void TestScreenTexts::secondLegendSmallAndDoorEntryFollowsTheSeries() {
    Add_Room(*w, 1, "Cold room 1");
    w->Indice_Frigo_Selezionato = Add_Device(*w, longest(MODEL_COMBINED, STATE_NORMAL));
    showAt(2);
    w->Mostra_Schermata_Frigo();
    w->Button_Nav_Show_legend_MAIN();
    settle();
    QCustomPlot *p2 = w->Grafico_2;
    // The legend and the plot area get their sizes while the chart is drawn, so it is drawn before
    // they are read.
    p2->replot();
    QVERIFY(p2->legend->visible());
    QVERIFY(p2->legend->font().pointSizeF() < w->Grafico_1->legend->font().pointSizeF());
    const int legend = p2->legend->outerRect().height();
    const int plot = p2->axisRect()->rect().height();
    // The legend may take a fifth of the plot's height at most: 40 pixels need a plot of at least
    // 200.
    QVERIFY2(legend * 5 <= plot, qPrintable(QString("legend %1 px of %2 px").arg(legend).arg(plot)));

    // Kept from before the door series is hidden, to check later that showing it again restores
    // the same names in the same order.
    const QStringList all1 = Legend_Names(w->Grafico_1), all2 = Legend_Names(p2);
    QCOMPARE(all2, (QStringList{"Temperatur", QString::fromUtf8("Türstatus"), "Obergrenze", "Untergrenze"}));
    w->Button_Nav_Hide_Door_Status_MAIN();
    QCOMPARE(Legend_Names(p2), (QStringList{"Temperatur", "Obergrenze", "Untergrenze"}));
    QVERIFY(!Legend_Names(w->Grafico_1).contains(QString::fromUtf8("Türstatus")));
    QCOMPARE(Legend_Names(w->Grafico_1).size(), all1.size() - 1);
    w->Button_Nav_Hide_Door_Status_MAIN();
    QCOMPARE(Legend_Names(p2), all2); // back in its place
    QCOMPARE(Legend_Names(w->Grafico_1), all1);
}

void TestScreenTexts::testMailDialogTextsWhole() {
    Dialog_Insert_Email_Test d;
    const QString reply = "550 5.7.1 <tester@cold.test>: Recipient address rejected: " +
                          QString("Access denied by the policy of this site; ").repeated(20);
    // One dialog serves all three languages, so each round also checks that preparing it again
    // undoes the long reply and the moved entry of the round before.
    for (int language = 0; language < 3; ++language) {
        d.Prepara_Dialogo(language);
        d.show();
        settle();
        QVERIFY(!d.windowTitle().isEmpty());
        QVERIFY2(missing(d.label_email) == 0, qPrintable(d.label_email->text()));
        // A prompt that fits keeps its place; a longer one pushes the entry along, no further.
        const QRect prompt = d.label_email->geometry(), entry = d.lineEdit_email_test->geometry();
        // Under 118 pixels the prompt fits its usual width of 120 with a little to spare, and
        // nothing may move.
        if (d.label_email->fontMetrics().horizontalAdvance(d.label_email->text()) < 118) {
            QCOMPARE(prompt, QRect(10, 40, 120, 30));
            QCOMPARE(entry, QRect(140, 40, 300, 30));
        } else {
            // QRect::right() is the last pixel inside, so 11 means a gap of 10: a prompt at 10 and
            // 120 wide ends at 129, and the entry starts at 140.
            QCOMPARE(entry.left(), prompt.right() + 11);
            QVERIFY(prompt.width() <=
                    d.label_email->fontMetrics().horizontalAdvance(d.label_email->text()) + 4);
        }
        QCOMPARE(entry.size(), QSize(300, 30));
        QVERIFY(entry.right() < d.width() - 10);
        QVERIFY2(missing(d.pushButton_Send) == 0, qPrintable(d.pushButton_Send->text()));
        QVERIFY2(missing(d.pushButton_Cancel) == 0, qPrintable(d.pushButton_Cancel->text()));

        d.lineEdit_email_test->setText("tester@cold.test");
        d.pushButton_Send->click();
        QVERIFY2(missing(d.label_Wait) == 0, qPrintable(d.label_Wait->text()));
        d.Mostra_Risultato(0, "tester@cold.test", QString());
        QVERIFY2(missing(d.label_Wait) == 0, qPrintable(d.label_Wait->text()));
        QCOMPARE(shown(d.label_Wait), d.label_Wait->text());
        QVERIFY2(missing(d.pushButton_Cancel) == 0, qPrintable(d.pushButton_Cancel->text()));

        // A long reply is wrapped into the label and ends in "…"; it is never drawn past it.
        d.Mostra_Risultato(1, QString(), reply);
        const QStringList lines = shown(d.label_Wait).split('\n');
        const QFontMetrics fm(d.label_Wait->font());
        QVERIFY(lines.size() >= 2);
        // The width of the lines is not enough; their number times the line height must fit the
        // label as well, or the last one would be cut.
        QVERIFY(lines.size() * fm.lineSpacing() <= d.label_Wait->height());
        QVERIFY(lines.first().startsWith("550 5.7.1 <tester@cold.test>:"));
        QVERIFY(lines.last().endsWith(ELLIPSIS));
        for (const QString &l : lines)
            QVERIFY(fm.horizontalAdvance(l) <= d.label_Wait->width());
        QCOMPARE(d.label_Wait->text(), reply);
        d.hide();
    }
}

void TestScreenTexts::disabledDialogButtonsLookDisabled() {
    QWidget box;
    // Declared after the box so that they are destroyed before it. In the other order the box
    // would try to delete children that live on the stack.
    QPushButton buttons[3];
    const Button_Colour colours[3] = {Button_Colour::Blue, Button_Colour::Green, Button_Colour::Red};
    for (int i = 0; i < 3; ++i) {
        QPushButton &b = buttons[i];
        b.setParent(&box);
        b.setText("Senden");
        b.setGeometry(10, 10 + 50 * i, 130, 40);
        b.setStyleSheet(Button_Style(colours[i]));
    }
    box.show();
    settle();
    for (int i = 0; i < 3; ++i) {
        QPushButton &b = buttons[i];
        b.setEnabled(true);
        // Both colours come from the same button, so the difference is due to the enabled state
        // alone.
        const QColor on = centre(&b);
        b.setEnabled(false);
        const QColor off = centre(&b);
        // Saturation runs from 0 to 255: above 150 is a clear colour and below 30 practically
        // grey. Brightness is checked too, because black has no saturation either.
        QVERIFY2(on.hsvSaturation() > 150, qPrintable(on.name()));
        QVERIFY2(off.hsvSaturation() < 30, qPrintable(off.name())); // grey
        QVERIFY(off.value() > 100);                                 // and not black
    }
}

QTEST_MAIN(TestScreenTexts)
#include "tst_screen_texts.moc"
