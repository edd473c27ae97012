// Saving and loading the configuration file: the slots ask for the file, hand it to the
// supervision (Site_Administration) and show what came of it.
#include "gui/MainWindow.h"

#include "gui/Dialog_Settings_Admin.h"
#include "gui/File_Prompt.h"
#include "gui/User_Prompt.h"
#include "gui/Window_Texts.h"
#include "storage/Config_Messages.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStackedWidget>
#include <QTreeWidget>

namespace {
QString fileCaption() {
    return QObject::tr("Save CorvalentiMS Configuration");
}
QString fileFilter() {
    return QObject::tr("Corvalenti MS Config File (*.cfg);;All Files (*)");
}
} // namespace

void MainWindow::Save_configuration_MAIN() {
    const QString typed = File_Prompt::Save_File_Name(this, fileCaption(), QString(), fileFilter());
    if (typed.isEmpty())
        return;
    using Kind = Site_Administration::Save_Outcome::Kind;
    const Site_Administration::Save_Outcome out = supervision->Administration().Save_Configuration(
        typed, dialog_Settings_Admin->include_operator_passwords, dialog_Settings_Admin->signed_by);
    if (out.kind == Kind::Not_Opened) {
        User_Prompt::Information(this, "Unable to open file", out.reason, QMessageBox::Ok);
        return;
    }
    if (out.kind == Kind::Not_Saved) {
        User_Prompt::Information(this, "Unable to save file", out.reason, QMessageBox::Ok);
        return;
    }
    if (out.not_private) {
        User_Prompt::Information(
            this, Config_Messages::Saved_Title(language_index),
            Config_Messages::Saved_Not_Private(QDir::toNativeSeparators(out.name), language_index),
            QMessageBox::Ok);
    }
    if (!out.refused_field.isEmpty()) {
        User_Prompt::Warning(this, Config_Messages::Saved_Title(language_index),
                             Config_Messages::Saved_But_Refused(out.refused_field, language_index),
                             QMessageBox::Ok);
        return;
    }
    // Nothing else was said: say where it went.
    const QString where = Window_Texts::Pick(Window_Texts::SAVED_TO, language_index)
                              .arg(QDir::toNativeSeparators(QFileInfo(out.name).absoluteFilePath()));
    Mostra_Esito_Azione(where);
}

void MainWindow::Load_Configuration_MAIN() {
    qDebug().noquote() << "Load_Configuration_MAIN ";
    const QString name = File_Prompt::Open_File_Name(this, fileCaption(), QString(), fileFilter());
    qDebug().noquote() << name;
    if (name.isEmpty())
        return;
    using Kind = Site_Administration::Load_Outcome::Kind;
    const Site_Administration::Load_Outcome out =
        supervision->Administration().Load_Configuration(name, dialog_Settings_Admin->signed_by);
    switch (out.kind) {
    case Kind::Not_Opened:
        User_Prompt::Information(this, "Unable to open file", out.text, QMessageBox::Ok);
        return;
    case Kind::Wrong_Version:
        User_Prompt::Critical(this, "Error",
                              "This File has been Created by a different version of the program!",
                              QMessageBox::Ok);
        return;
    case Kind::Damaged:
        User_Prompt::Critical(this, "Error", Config_Messages::Damaged(out.text, language_index),
                              QMessageBox::Ok);
        return;
    case Kind::Refused:
        User_Prompt::Critical(this, "Error", Config_Messages::Refused(out.text, language_index),
                              QMessageBox::Ok);
        return;
    case Kind::Not_Stored:
        return; // the database warning was shown
    case Kind::Loaded:
        break;
    }
    Mostra_Sito_Caricato();
    dialog_Settings_Admin->load_done = true; // the admin settings close on a load that went through
    const QString from = Window_Texts::Pick(Window_Texts::LOADED_FROM, language_index)
                             .arg(QDir::toNativeSeparators(QFileInfo(name).absoluteFilePath()));
    Mostra_Esito_Azione(from);
}

// A loaded site replaced rooms and devices as a whole: screens that showed an old device or room
// show the logo until one is chosen again; the tree is rebuilt and, as after start-up, every device
// shows not connected yet and the old site's alarm is over.
void MainWindow::Mostra_Sito_Caricato() {
    Indice_Frigo_Selezionato = -1;
    Indice_Room_Attuale = -1;
    ID_Room_Attuale = -1;
    if (stackedWidget)
        stackedWidget->setCurrentIndex(0);
    Riempi_Albero();
    if (TREE)
        TREE->expandAll();
    Aggiorna_Stato_Albero();
    Aggiorna_Intestazione_Albero();
    setWindowTitle(settings.nome_centrale);
}
