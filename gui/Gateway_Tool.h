#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class QLineEdit;
class QPushButton;
class QWidget;

// The "RTU/TCP" group of the admin settings: watches for the gateway on USB and reads or writes
// its IP address, subnet mask and default gateway. The dialog owns the widgets and forwards its
// slots here.
class Gateway_Tool : public QObject {
    Q_OBJECT
public:
    struct Widgets {
        QWidget *dialog = nullptr; // parent of the message boxes
        QPushButton *state = nullptr;
        QPushButton *read = nullptr;
        QPushButton *write = nullptr;
        QLineEdit *ip = nullptr;
        QLineEdit *mask = nullptr;
        QLineEdit *router = nullptr;
    };
    explicit Gateway_Tool(const Widgets &widgets, QObject *parent = nullptr);

    // Opening of the admin dialog: everything disabled and red, defaults back, polling started.
    void Start(int language);
    // OK: polling stops. Close: polling stops and the gateway counts as absent.
    void Stop();
    void Close();
    // Texts of the state, read and write buttons in the language.
    void Refresh_Texts(int language);

    void Update_USB_Status();
    void Read_IP();
    void Write_IP();

    QString gateway_ip_text;
    QString gateway_router_text;
    QString gateway_mask_text;
    QTimer usb_timer;
    int gateway_connected = 0;
    int hid_write_result = 0;
    int hid_read_count = 0;
    int hid_wait_count = 0;
    QString last_product_name;
    QStringList ip_parts, router_parts, mask_parts;

    // Tests: the reply wait, 250 waits of 5 ms.
    int max_waits = 250;
    int wait_ms = 5;

private:
    void reset();
    void showState();
    void usbError(const QString &text);

    Widgets w;
    int language_index = 0;
};
