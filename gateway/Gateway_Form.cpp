/*
 * Checks the three entered addresses in turn, reporting the first that cannot be normalised, and
 * returns all three in normalised form.
 */
#include "gateway/Gateway_Form.h"

#include "base/Ipv4_Text.h"

#include <QStringList>

Gateway_Form::Error Gateway_Form::Validate() const {
    if (Ipv4_Text::Normalised(ip).isEmpty())
        return {QStringLiteral("IP Error"), QStringLiteral("The IP is not valid")};
    if (Ipv4_Text::Normalised(router).isEmpty())
        return {QStringLiteral("Gateway Error"), QStringLiteral("The Gateway is not valid")};
    const QString m = Ipv4_Text::Normalised(mask);
    if (m.isEmpty() || !Gateway_Report::Is_Contiguous_Mask(m))
        return {QStringLiteral("Subnet Mask Error"), QStringLiteral("The Subnet Mask is not valid")};
    return {};
}

Gateway_Report::Addresses Gateway_Form::Normalised() const {
    return {Ipv4_Text::Normalised(ip), Ipv4_Text::Normalised(router), Ipv4_Text::Normalised(mask)};
}
