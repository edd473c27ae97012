/*
 * Constructs the admin dialog under its parent and sets its object name.
 */
#include "Dialog_Settings_Admin.h"

Dialog_Settings_Admin::Dialog_Settings_Admin(QWidget *parent) : QDialog(parent) {
    setObjectName("Dialog_Settings_Admin");
}
