// What a host reads from the built module before it creates anything: the exported entry points,
// the factory and the description of every class, through the VST3 interfaces alone.

#include "../support/BuildPaths.h"
#include "Vst3Module.h"

#include <pluginterfaces/vst/vsttypes.h>

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdio>

namespace kestrova
{
namespace
{
const std::string pluginName = "Kestrova";
const std::string manufacturerCode = "vRTQ";
const std::string pluginCode = "Hv3k";

std::array<char, 16> bytesFromHex (const std::string& hex)
{
    std::array<char, 16> bytes {};

    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char> (std::stoi (hex.substr (2 * i, 2), nullptr, 16));

    return bytes;
}

std::string hexDigits (unsigned long value, int width)
{
    char digits[16];
    std::snprintf (digits, sizeof (digits), "%0*lX", width, value);
    return digits;
}

unsigned long bigEndianNumber (const std::string& characters)
{
    unsigned long number = 0;

    for (auto c : characters)
        number = (number << 8) | static_cast<unsigned char> (c);

    return number;
}

// The identifier of a class of a plug-in that may replace its VST 2 version: three letters as one
// 24-bit number, the plug-in code as a big-endian 32-bit number, then the character codes of the
// first nine characters of the name with A to Z lower-cased, 00 past the end of the name.
std::array<char, 16> vst2DerivedClassId (const std::string& threeLetters)
{
    auto hex = hexDigits (bigEndianNumber (threeLetters), 6) + hexDigits (bigEndianNumber (pluginCode), 8);

    for (size_t i = 0; i < 9; ++i)
    {
        auto c = i < pluginName.size() ? pluginName[i] : '\0';

        if (c >= 'A' && c <= 'Z')
            c = static_cast<char> (c - 'A' + 'a');

        hex += hexDigits (static_cast<unsigned char> (c), 2);
    }

    return bytesFromHex (hex);
}

std::array<char, 16> compatibilityClassId()
{
    return bytesFromHex ("ABCDEF01C0DEF00D" + hexDigits (bigEndianNumber (manufacturerCode), 8)
                         + hexDigits (bigEndianNumber (pluginCode), 8));
}

std::string hexOf (const std::array<char, 16>& id)
{
    std::string hex;

    for (auto byte : id)
        hex += hexDigits (static_cast<unsigned char> (byte), 2);

    return hex;
}

// A class ID that the module answered, in the byte order of its 32 digits.
std::array<char, 16> idOf (const Steinberg::TUID cid)
{
    return bytesFromHex (toHexString (cid));
}

// What a host passes to the factory for a class ID: the TUID of this system.
std::array<char, 16> tuidOf (const std::array<char, 16>& id)
{
    return tuidFromHexString (hexOf (id));
}

struct ExpectedClass
{
    std::string category;
    std::array<char, 16> id;
    std::string subCategories;
};

const std::array<ExpectedClass, 3> expectedClasses {
    ExpectedClass { "Audio Module Class", vst2DerivedClassId ("VST"), "Fx|Dynamics" },
    ExpectedClass { "Component Controller Class", vst2DerivedClassId ("VSE"), "Fx|Dynamics" },
    ExpectedClass { "Plugin Compatibility Class", compatibilityClassId(), "" },
};

const std::string vendor = "Kestrova Audio";
const std::string version = KESTROVA_PROJECT_VERSION;

class ModuleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (module.isLoaded()) << module.getError();
    }

    Vst3Module module { kestrova::build::vst3Bundle };
};

TEST_F (ModuleTest, ExportsOnlyTheEntryPoints)
{
    for (auto* name : { "GetPluginFactory", moduleEntryName, moduleExitName })
        EXPECT_NE (module.findExport (name), nullptr) << name;

    // The wrapper's own factory entry point is renamed and must stay internal, as must the rest.
    for (auto* name : { "JuceGetPluginFactory", "createPluginFilter" })
        EXPECT_EQ (module.findExport (name), nullptr) << name;
}

TEST_F (ModuleTest, FactoryDescribesTheVendorWithUnicodeStrings)
{
    const auto info = module.getFactoryInfo();
    ASSERT_TRUE (info);

    EXPECT_EQ (std::string (info->vendor), vendor);
    EXPECT_EQ (std::string (info->url), "https://kestrova.audio");
    EXPECT_EQ (std::string (info->email), "hello@kestrova.audio");
    EXPECT_EQ (info->flags, Steinberg::PFactoryInfo::kUnicode);
}

TEST_F (ModuleTest, RegistersThreeClasses)
{
    EXPECT_EQ (module.countClasses(), static_cast<int> (expectedClasses.size()));
}

// Every index outside the class list is refused by all three description calls; JUCE's factory
// itself indexes without a check.
TEST_F (ModuleTest, RefusesIndicesOutsideTheClassList)
{
    for (auto index : { -1, 3, 4, 1000, INT_MAX, INT_MIN })
    {
        SCOPED_TRACE (index);
        EXPECT_FALSE (module.getClassInfo (index));
        EXPECT_FALSE (module.getClassInfo2 (index));
        EXPECT_FALSE (module.getClassInfoUnicode (index));
    }
}

class ModuleClassTest : public ModuleTest,
                        public testing::WithParamInterface<int>
{
protected:
    const ExpectedClass& expected = expectedClasses[static_cast<size_t> (GetParam())];

    // What every form of the class description holds; `text` reads one of its strings.
    template <typename Info, typename Text>
    void expectCommonDescription (const Info& info, Text text) const
    {
        EXPECT_EQ (hexOf (idOf (info.cid)), hexOf (expected.id));
        EXPECT_EQ (info.cardinality, Steinberg::PClassInfo::kManyInstances);
        EXPECT_EQ (std::string (info.category), expected.category);
        EXPECT_EQ (text (info.name), pluginName);
    }

    // The extended forms' further fields.
    template <typename Info, typename Text>
    void expectExtendedDescription (const Info& info, Text text) const
    {
        expectCommonDescription (info, text);
        EXPECT_EQ (info.classFlags, 0u);
        EXPECT_EQ (std::string (info.subCategories), expected.subCategories);
        EXPECT_EQ (text (info.vendor), vendor);
        EXPECT_EQ (text (info.version), version);
        EXPECT_EQ (text (info.sdkVersion), kVstVersionString);
    }
};

const auto plainText = [] (const char* field) { return std::string (field); };

TEST_P (ModuleClassTest, PlainDescription)
{
    const auto info = module.getClassInfo (GetParam());
    ASSERT_TRUE (info);
    expectCommonDescription (*info, plainText);
}

TEST_P (ModuleClassTest, ExtendedDescription)
{
    const auto info = module.getClassInfo2 (GetParam());
    ASSERT_TRUE (info);
    expectExtendedDescription (*info, plainText);
}

TEST_P (ModuleClassTest, UnicodeDescription)
{
    const auto info = module.getClassInfoUnicode (GetParam());
    ASSERT_TRUE (info);
    expectExtendedDescription (*info, [] (const auto& field) { return toUtf8 (field); });
}

INSTANTIATE_TEST_SUITE_P (Classes, ModuleClassTest, testing::Values (0, 1, 2));

// The audio module replaces the VST 2 plug-in whose identifier it carries, which is its own. Hosts
// store and compare the text, so its bytes (spacing, upper-case digits) are fixed.
TEST_F (ModuleTest, CompatibilityClassNamesTheAudioModuleAsReplacementOfItsVst2Identity)
{
    const auto json = module.getCompatibilityJson (tuidOf (compatibilityClassId()).data());
    ASSERT_TRUE (json);

    const auto audioModuleId = hexOf (vst2DerivedClassId ("VST"));
    EXPECT_EQ (*json, "[{\"New\": \"" + audioModuleId + "\", \"Old\": [\"" + audioModuleId + "\"]}]");
}

TEST_F (ModuleTest, OnlyTheCompatibilityClassWritesCompatibility)
{
    for (const auto& expected : { expectedClasses[0], expectedClasses[1] })
        EXPECT_FALSE (module.getCompatibilityJson (tuidOf (expected.id).data())) << expected.category;
}

// A host may take the factory several times and release it completely between scans; the module
// must neither lose JUCE's factory while a reference is held nor keep a dead one afterwards.
TEST (ModuleLifetime, FactoryWorksAfterEveryReferenceWasReleased)
{
    // Keeps the module loaded, so its static state survives between the two modules.
    const SharedLibrary pinned { vst3BinaryPath (kestrova::build::vst3Bundle) };
    ASSERT_TRUE (pinned.isLoaded()) << pinned.getError();

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        Vst3Module first { kestrova::build::vst3Bundle };

        {
            const Vst3Module second { kestrova::build::vst3Bundle };
            ASSERT_TRUE (second.isLoaded()) << second.getError();
            EXPECT_EQ (second.countClasses(), 3);
        }

        ASSERT_TRUE (first.isLoaded()) << first.getError();
        EXPECT_EQ (first.countClasses(), 3);

        for (int index = 0; index < 3; ++index)
        {
            const auto info = first.getClassInfo2 (index);
            ASSERT_TRUE (info);
            EXPECT_EQ (hexOf (idOf (info->cid)), hexOf (expectedClasses[static_cast<size_t> (index)].id));
        }

        EXPECT_TRUE (first.getCompatibilityJson (tuidOf (compatibilityClassId()).data()));
    }
}

} // namespace
} // namespace kestrova
