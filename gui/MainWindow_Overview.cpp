// The overview: tree colours and dots, the room screen with its device buttons, the alarm flags
// that drive the blinking toolbar and the sound, and the redraw at the end of every sweep.
#include "gui/MainWindow.h"

#include "gui/Eliding_Label.h"
#include "gui/Label_Helpers.h"
#include "gui/MyButton.h"
#include "gui/Overview_Rules.h"

#include <QDebug>
#include <QGridLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTreeWidget>

namespace {
// Paints computed states onto the tree, toolbar and room screen, and turns clicks into the screen
// to show. Tree rows carry no id: top-level row r stands for Room_List[r], and child row n for the
// nth registry device with that room's id, so tree and lists must keep the same order. Clicks on a
// device set Indice_Frigo_Selezionato before its screen opens. At the end of a sweep the states
// are refreshed first, then the page shown.
void setRowColour(QTreeWidgetItem *item, int state) {
    const QBrush brush(Overview_Rules::Colore_Riga(state));
    for (int c = 0; c < 3; ++c)
        item->setBackground(c, brush);
}

// A name or address too long for the button is shortened with "…" (whole in the tooltip); a
// push button would cut it.
// The last line, the device's live temperature and state, follows every refresh.
void setButtonText(MyButton *b, const QString &base, const QString &live) {
    // A font set by a style sheet reaches the widget only when it is polished; without this, a new
    // button's text could be measured in the wrong font.
    b->ensurePolished();
    // Kept so that Aggiorna_Bollino_Room can renew the live line without building the name part
    // again.
    b->base_text = base;
    const QString text = base + '\n' + live;
    // Measures against the maximum width, not the current one, so the result does not depend on
    // the layout having run. A maximum of 200 would leave 188 for the text.
    const QString shown = Fit_Lines(text, b->font(), b->maximumWidth() - 12, 3, false).join('\n');
    if (b->text() != shown)
        b->setText(shown);
    b->setToolTip(shown == text ? QString() : text);
    b->setAccessibleName(text);
}

void styleButton(MyButton *b, int state) {
    const QString style = Overview_Rules::Stile_Bottone(state);
    // An empty style leaves the button as it is. Setting a style sheet makes Qt restyle the
    // widget, so an unchanged one is skipped.
    if (!style.isEmpty() && b->styleSheet() != style)
        b->setStyleSheet(style);
}
} // namespace

void MainWindow::Aggiorna_Stato_Albero() {
    supervision->Refresh_Status();
}

// The room states and device states as computed: dots and row colours, then the toolbar.
void MainWindow::Mostra_Stato_Albero() {
    // Without a tree only the painting is skipped; the toolbar step below still runs.
    for (int r = 0; TREE && r < Room_List.size(); ++r) {
        QTreeWidgetItem *roomItem = TREE->topLevelItem(r);
        if (!roomItem)
            continue;
        int child = 0;
        for (const Refrigerator_Record &d : device_registry.devices) {
            if (d.room_id != Room_List[r].id)
                continue;
            QTreeWidgetItem *item = roomItem->child(child);
            // Counted before the null test, so a missing row skips one device and the later ones
            // keep their places.
            ++child;
            if (!item)
                continue;
            // A status outside this range leaves the row's last icon and colour in place.
            if (d.status >= STATE_NOT_CONNECTED && d.status <= STATE_OFF) {
                item->setIcon(0, Label_Helpers::Icona_Bollino(d.status));
                setRowColour(item, d.status);
            }
        }
        roomItem->setIcon(0, Label_Helpers::Icona_Bollino(Room_List[r].state));
    }
    if (!Bool_Allarme_Attivo)
        Bool_Fase_Lampeggio = true;
    // During an alarm this call also advances the blink by one step.
    Slot_Lampeggio_allarmi();
}

void MainWindow::Mostra_Schermata_Room(int roomId, const QString &roomName, int roomState) {
    int n = 0;
    for (const Refrigerator_Record &d : device_registry.devices)
        if (d.room_id == roomId)
            ++n;
    Label_Helpers::Mostra_Bollino(label_Bollino_Room, roomState, 40);
    Label_Helpers::Set_Text(label_Titolo_Room, Overview_Rules::Titolo_Room(roomName, n, language_index));

    // The pool grows to the largest room shown so far and its buttons are reused, so each is
    // connected and placed once. Button k goes to row k / 2, column k % 2: k = 5 lands in row 2,
    // column 1.
    while (Pool_Bottoni.size() < n) {
        const int k = Pool_Bottoni.size();
        auto *b = new MyButton(Schermata_Room);
        connect(b, &MyButton::Botton_Cliccato_room, this, &MainWindow::Bottone_Room_Cliccato_MAIN);
        grid_Bottoni_Room->addWidget(b, k / 2, k % 2, 1, 1);
        Pool_Bottoni.append(b);
    }
    int j = 0;
    for (int i = 0; i < device_registry.size(); ++i) {
        const Refrigerator_Record &d = device_registry[i];
        if (d.room_id != roomId)
            continue;
        // Stays within the pool, because this loop filters devices by the same test that counted n
        // above.
        MyButton *b = Pool_Bottoni[j++];
        styleButton(b, d.status);
        setButtonText(b, Overview_Rules::Testo_Bottone(d), Overview_Rules::Riga_Stato(d, language_index));
        b->device_index = i;
        b->show();
    }
    for (int k = n; k < Pool_Bottoni.size(); ++k) {
        qDebug().noquote() << QString::asprintf("Nascondo bottoni in eccesso   %i", k);
        Pool_Bottoni[k]->hide();
    }
    // Remains -1 if the room is not in Room_List, and Aggiorna_Bollino_Room then does nothing.
    Indice_Room_Attuale = -1;
    for (int r = 0; r < Room_List.size() && Indice_Room_Attuale < 0; ++r)
        if (Room_List[r].id == roomId)
            Indice_Room_Attuale = r;
    ID_Room_Attuale = roomId;
    stackedWidget->setCurrentIndex(1);
}

void MainWindow::Aggiorna_Bollino_Room() {
    if (Indice_Room_Attuale < 0 || Indice_Room_Attuale >= Room_List.size())
        return;
    Label_Helpers::Mostra_Bollino(label_Bollino_Room, Room_List[Indice_Room_Attuale].state, 40);
    for (MyButton *b : qAsConst(Pool_Bottoni)) {
        // isHidden is true for the surplus buttons hidden explicitly. isVisible would also depend
        // on whether the page itself is on screen.
        if (b->isHidden() || b->device_index < 0 || b->device_index >= device_registry.size())
            continue;
        const Refrigerator_Record &d = device_registry[b->device_index];
        styleButton(b, d.status);
        setButtonText(b, b->base_text, Overview_Rules::Riga_Stato(d, language_index));
    }
}

void MainWindow::Bottone_Room_Cliccato_MAIN(MyButton *button) {
    if (!supervision->Cycle().Screens_Respond() || !button)
        return;
    // The index was stored when the screen was filled, so it is checked against the registry's
    // present size.
    if (button->device_index < 0 || button->device_index >= device_registry.size())
        return;
    Indice_Frigo_Selezionato = button->device_index;
    Mostra_Schermata_Frigo();
}

void MainWindow::TREE_itemClicked(QTreeWidgetItem *item, int) {
    // Cleared ahead of the checks, so this happens even for a click that is then ignored.
    Bool_Date_Attive = false;
    if (!supervision->Cycle().Screens_Respond() || !item)
        return;
    if (QTreeWidgetItem *roomItem = item->parent()) {
        const int roomPos = TREE->indexOfTopLevelItem(roomItem);
        const int row = roomItem->indexOfChild(item);
        if (roomPos < 0 || roomPos >= Room_List.size())
            return;
        const qint32 roomId = Room_List[roomPos].id;
        int seen = 0;
        for (int i = 0; i < device_registry.size(); ++i) {
            if (device_registry[i].room_id != roomId)
                continue;
            // Counts only this room's devices. With registry rooms 7, 4, 7 and row 1 of room 7, i
            // = 0 is seen as 0, i = 1 is skipped, and i = 2 is seen as 1 and chosen.
            if (seen++ == row) {
                Indice_Frigo_Selezionato = i;
                Mostra_Schermata_Frigo();
                return;
            }
        }
        // A device row with no matching device ends here and is not treated as a room.
        return;
    }
    const int roomPos = TREE->indexOfTopLevelItem(item);
    if (roomPos < 0 || roomPos >= Room_List.size())
        return;
    // A copy, so the name passed by reference below does not hang on the list entry.
    const Room_Entry room = Room_List[roomPos];
    Mostra_Schermata_Room(room.id, room.name, room.state);
    textEdit_Eventi->hide();
    TREE->expandAll();
}

void MainWindow::Aggiorna_Schermate_Fine_Giro() {
    Aggiorna_Stato_Albero();
    Aggiorna_Schermata_Mostrata();
}

// The supervision's end of a sweep (the tree is painted already): the screen shown follows.
void MainWindow::Aggiorna_Schermata_Mostrata() {
    if (!stackedWidget)
        return;
    // Page 2 is the device screen and page 1 the room screen; the logo page, 0, has nothing to
    // refresh.
    if (stackedWidget->currentIndex() == 2) {
        Bool_Refresh_Ciclo = true;
        Aggiorna_dati_Schermata_Frigo_Attuale();
    } else if (stackedWidget->currentIndex() == 1) {
        Aggiorna_Bollino_Room();
    }
}
