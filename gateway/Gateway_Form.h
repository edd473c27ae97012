#pragma once

#include "gateway/Gateway_Report.h"

#include <QString>

// What the gateway fields hold when Write IP is pressed, and the check made before anything is sent.
struct Gateway_Form {
    QString ip;
    QString router;
    QString mask;

    struct Error {
        QString title; // empty: no error
        QString text;
    };
    // First invalid field in the order IP, gateway, subnet mask. Each must be four decimal groups
    // 0 to 255; the mask must also be contiguous (ones, then zeros).
    Error Validate() const;
    // The three addresses in their plain form; call after Validate found no error.
    Gateway_Report::Addresses Normalised() const;
};
