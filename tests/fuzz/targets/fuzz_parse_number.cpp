// parse_number: any text gives a whole number or std::invalid_argument; a result
// written as money or in Persian digits reads back as the same number.
#include "fuzz_support.h"

#include "app/core/formatting.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = fuzz_text(data, size);
    qint64 value = 0;
    try {
        value = parse_number(input);
    } catch (const std::invalid_argument&) {
        return 0;
    }
    require(parse_number(money(value)) == value, "money text reads back", input);
    require(parse_number(fa(value)) == value, "Persian digits read back", input);
    require(parse_number(money(value) + QStringLiteral(" ریال")) == value, "the unit is ignored", input);
    return 0;
}
