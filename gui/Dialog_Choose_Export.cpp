/*
 * Offers two export choices and a way out, and reports the choice as a signal; the export itself
 * is left to whoever is connected. Each button's click reaches its slot through the object name,
 * so names and slots must change together. The texts can be changed at any time through
 * Imposta_Testi.
 */
#include "gui/Dialog_Choose_Export.h"

#include <QPushButton>

namespace {
const char *const kCancel[] = {"Close", "Chiudi", "Schließen"};
const char *const kData[] = {"Data", "Dati", "Daten"};
const char *const kEvents[] = {"Events", "Eventi", "Ereignisse"};
const char *const kTitle[] = {"Export", "Esporta", "Ausführen"};

// The choices are white with grey text; Close has the two looks swapped.
QString buttonStyle(bool swapped) {
    // Both looks share the base rule, and hovering exchanges the colours. With `swapped` false a
    // button is white and turns grey under the mouse; with true it is the reverse.
    const QString normal = "color: rgb(100,100,100); background-color: white;";
    const QString dark = "color: white; background-color: rgb(100,100,100);";
    const QString base = "font-family: 'Times'; font-size: 7pt; font-weight:bold; border-radius: 3px; "
                         "border-style: solid; border-width: 1px; border-color: rgb(100,100,100); ";
    return QString("QPushButton { %1%2 }\nQPushButton:hover { %1%3 }")
        .arg(base, swapped ? dark : normal, swapped ? normal : dark);
}
} // namespace

Dialog_Choose_Export::Dialog_Choose_Export(QWidget *parent) : QDialog(parent) {
    setObjectName("Dialog_Choose_Export");
    setFixedSize(390, 128);
    auto makeButton = [this](const char *name, const QRect &geometry, bool swapped) {
        auto *b = new QPushButton(this);
        b->setObjectName(name);
        b->setGeometry(geometry);
        b->setStyleSheet(buttonStyle(swapped));
        // Keeps Enter from triggering a choice that the user did not click.
        b->setAutoDefault(false);
        return b;
    };
    pushButton_Event = makeButton("pushButton_Event", QRect(30, 20, 150, 35), false);
    pushButton_Dati = makeButton("pushButton_Dati", QRect(210, 20, 150, 35), false);
    pushButton_Cancel = makeButton("pushButton_Cancel", QRect(120, 70, 150, 35), true);
    // Starts in English, so the buttons have text before a caller sets the language.
    Imposta_Testi(0);
    QMetaObject::connectSlotsByName(this);
}

void Dialog_Choose_Export::Imposta_Testi(int language_index) {
    // An index outside 0 to 2 falls back to English, so 3 or -1 reads entry 0 and not past the
    // arrays.
    const int l = language_index >= 0 && language_index <= 2 ? language_index : 0;
    pushButton_Cancel->setText(QString::fromUtf8(kCancel[l]));
    pushButton_Dati->setText(QString::fromUtf8(kData[l]));
    pushButton_Event->setText(QString::fromUtf8(kEvents[l]));
    setWindowTitle(QString::fromUtf8(kTitle[l]));
}

void Dialog_Choose_Export::on_pushButton_Cancel_clicked() {
    close();
}

void Dialog_Choose_Export::on_pushButton_Event_clicked() {
    // The signal goes out before close(), so a directly connected receiver runs while this dialog
    // is still open.
    emit Export_Event_Chose();
    close();
}

void Dialog_Choose_Export::on_pushButton_Dati_clicked() {
    emit Export_Data_Chose();
    close();
}
