/*
 * Builds the blank-padded texts that order keys and order lines are stored under, so that searches
 * match.
 */
#include "orders/order.h"

#include "core/general/text_functions.h"

QString PadOrderNumber(const QString &orderNumber)
{
    return PadLeft(orderNumber.trimmed(), order_fields::kOrderNumberWidth, QLatin1Char(' '));
}

// Company "1" and order "123" give "  1   123"; only the order number is trimmed first.
QString OrderKey(const QString &companyNumber, const QString &orderNumber)
{
    return PadLeft(companyNumber, order_fields::kCompanyWidth, QLatin1Char(' '))
        + PadOrderNumber(orderNumber);
}

QString OrderLineProduct(const QString &product)
{
    const QString number = product.trimmed();
    return number.isEmpty() ? QString() : PadLeft(number, kLineProductWidth, QLatin1Char(' '));
}
