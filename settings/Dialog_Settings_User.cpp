/*
 * Constructs the user dialog under its parent and sets its object name.
 */
#include "Dialog_Settings_User.h"

Dialog_Settings_User::Dialog_Settings_User(QWidget *parent) : QDialog(parent) {
    setObjectName("Dialog_Settings_User");
}
