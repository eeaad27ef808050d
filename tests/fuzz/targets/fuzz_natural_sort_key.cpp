// natural_sort_key: keys of any two texts order consistently, and a number part
// carries no leading zero.
#include "fuzz_support.h"

#include "app/domain/purchase_labels.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = fuzz_text(data, size);
    // One input supplies both texts: "a10a9" has five characters, so the left is "a1" and the
    // right "0a9".
    const qsizetype cut = input.size() / 2;
    const QString left = input.left(cut);
    const QString right = input.mid(cut);
    const NaturalSortKey a = natural_sort_key(left);
    const NaturalSortKey b = natural_sort_key(right);
    const NaturalSortKey whole = natural_sort_key(input);
    require(whole == natural_sort_key(input), "the same text gives the same key", input);
    // Checks each comparison against its mirror image, as sorting relies on both directions
    // agreeing.
    require((a < b) == (b > a) && (a == b) == (b == a), "the order is antisymmetric", input);
    require(!(a < b && b < a), "never both smaller and larger", input);
    for (const NaturalSortPart& part : whole) {
        require(!part.value.isEmpty(), "no empty part", input);
        // A single "0" is allowed, so zero keeps a digit; "007" has to lose its zeros.
        if (!part.is_text)
            require(part.value.size() == 1 || part.value[0] != QLatin1Char('0'), "no leading zero", input);
    }
    return 0;
}
