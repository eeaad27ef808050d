/*
 * Pins the device fingerprint to a known digest for fixed inputs, and checks its form and
 * repeatability on the machine at hand, along with the version text.
 */
#include "app/core/device_identity.h"
#include "app/core/version.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

TEST(DeviceIdentity, DigestOfTheFourJoinedTexts)
{
    EXPECT_EQ(fingerprint_of(QStringLiteral("داروخانه-1"), 190070690681122ULL, QStringLiteral("x86_64"),
                             QStringLiteral("Linux")),
              QStringLiteral("8c91437b6f8328cb43d2f3b2eb051605a43a816a2a70aa2ebd8d243f8eb7f196"));
}

TEST(DeviceIdentity, StableLowerCaseHex)
{
    const QString first = device_fingerprint();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(first).hasMatch()) << first.toStdString();
    EXPECT_EQ(device_fingerprint(), first);
    // A MAC address has six bytes, so the value must fit in 48 bits.
    EXPECT_LT(hardware_address(), 1ULL << 48);
}

TEST(Version, IsTheReleaseText) { EXPECT_EQ(APP_VERSION, QStringLiteral("1.1.2")); }
