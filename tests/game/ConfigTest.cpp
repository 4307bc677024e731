/*
 * Exercises the path that configuration takes from disk to game objects: JsonReader finds a file
 * through the search paths, parses and caches it, JsonRecord walks its elements, and MessageList
 * and ItemList turn them into records with lookups. A shared fixture points the search path at
 * test data, at a scratch folder or at the shipped res folder, and collects log lines, so the
 * tests can judge both the data and what was reported about it. The cache, search paths, language
 * and log sink are process-wide, so a test picks its folder and language before it builds a
 * catalogue and purges before it reuses a file name. A MessageList has to exist before an
 * ItemList, which takes its texts from it.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "config/ConfigDataCenter.h"
#include "config/ItemList.h"
#include "config/JsonReader.h"
#include "config/JsonRecord.h"
#include "config/MessageList.h"
#include "config/Sound.h"
#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Language.h"

namespace fs = std::filesystem;

namespace {

// Both macros have to be defined by the build as string literals. kData holds inputs prepared for
// the tests, kRes the configuration and art that ship with the game.
const std::string kData = std::string(BRAMBLE_TEST_DATA) + "/config";
const std::string kRes = std::string(BRAMBLE_SOURCE_DIR) + "/res";

// Points the resource search paths at one folder, captures log lines, and leaves the document
// cache, the search paths, the language and the log as they were.
class ConfigFixture : public ::testing::Test {
protected:
    void SetUp() override {
        savedPaths_ = perch::FileUtils::instance().getSearchPaths();
        // Documents are cached under their relative name. Without this purge,
        // "config/Message.json" from an earlier test's folder could be returned after the search
        // path has moved on.
        JsonReader::getInstance()->purgeAll();
        // The sink captures this, so it must not outlive the fixture; TearDown resets it.
        perch::setLogSink([this](const std::string& line) { logs.push_back(line); });
    }
    void TearDown() override {
        JsonReader::getInstance()->purgeAll();
        perch::FileUtils::instance().setSearchPaths(savedPaths_);
        perch::resetLogSink();
        perch::clearLanguageOverride();
        if (!scratch_.empty()) {
            // With an error_code, remove_all reports a failure without throwing, so a folder that
            // cannot be deleted does not fail the test.
            std::error_code ec;
            fs::remove_all(scratch_, ec);
        }
    }

    // The list is replaced by a single folder, so a file missing from it counts as missing even if
    // another folder has one of that name.
    void useFolder(const std::string& dir) { perch::FileUtils::instance().setSearchPaths({dir}); }

    // A fresh folder of its own for files written by the test; used as the search path.
    std::string scratch() {
        if (scratch_.empty()) {
            // The process id separates test runs going on side by side, and the counter separates
            // fixtures within one process: the second scratch folder of process 4711 ends in
            // bramble_config_4711_2.
            static int counter = 0;
            scratch_ = (fs::temp_directory_path() / ("bramble_config_" + std::to_string(getpid()) +
                                                     "_" + std::to_string(++counter)))
                           .string();
            // A crashed run may have left a folder behind under a process id that is now in use
            // again, so it is emptied before use.
            fs::remove_all(scratch_);
            fs::create_directories(scratch_ + "/config");
        }
        // Done on every call, not just the first, so a test that switched to another folder comes
        // back here with its next writeFile.
        useFolder(scratch_);
        return scratch_;
    }
    // Replaces the file if it exists. Apart from the root, config/ is the one folder created, so
    // relative paths must stay within those two. The document cache is not touched: after
    // rewriting a file that was already opened, call purgeAll or the old document is returned.
    void writeFile(const std::string& relative, const std::string& text) {
        const std::string dir = scratch();
        // Binary mode keeps the bytes as given, which the exact size tests rely on. The stream
        // closes when the function returns, so the text is complete on disk before the next open.
        std::ofstream out(dir + "/" + relative, std::ios::binary | std::ios::trunc);
        out << text;
    }

    // Lines collected since SetUp or since a test last cleared them. Tests that loop over cases
    // clear it first, so a count belongs to one case.
    std::vector<std::string> logs;

private:
    std::vector<std::string> savedPaths_;
    // Empty until scratch() is first called, which also tells TearDown that there is nothing to
    // delete.
    std::string scratch_;
};

using ConfigJsonReader = ConfigFixture;
using ConfigCatalogue = ConfigFixture;
using ConfigBarrier = ConfigFixture;
using ConfigShipped = ConfigFixture;

}  // namespace

// --- the document cache -----------------------------------------------------------------

TEST_F(ConfigJsonReader, CachesUntilPurged) {
    useFolder(kData + "/catalogue");
    JsonReader* reader = JsonReader::getInstance();
    const rapidjson::Document* doc = reader->open("config/Message.json");
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->IsArray());
    // The same address shows that the second open was answered from the cache, and the next line
    // that ConfigDataCenter shares that cache and file name.
    EXPECT_EQ(reader->open("config/Message.json"), doc);
    EXPECT_EQ(ConfigDataCenter::getInstance()->message(), doc);

    // purge returns whether an entry was dropped, so a second call on the same name gives false.
    // The pointer in doc is not used from here on.
    EXPECT_TRUE(reader->purge("config/Message.json"));
    EXPECT_FALSE(reader->purge("config/Message.json"));
    EXPECT_FALSE(reader->purge("config/Nothing.json"));

    ASSERT_NE(ConfigDataCenter::getInstance()->barrier(), nullptr);
    ASSERT_NE(ConfigDataCenter::getInstance()->decoitem(), nullptr);
    ConfigDataCenter::getInstance()->purgeBarrier();
    // False means that purgeBarrier has already removed the entry. The check after purgeAll works
    // the same way.
    EXPECT_FALSE(reader->purge("config/Barrier.json"));
    reader->purgeAll();
    EXPECT_FALSE(reader->purge("config/DecoItem.json"));
    EXPECT_TRUE(logs.empty());
}

// Opens a name before and after its file exists. If the null result were cached, the second open
// would still fail. The single log line comes from the first attempt, so the successful retry adds
// none.
TEST_F(ConfigJsonReader, FailureIsNotCachedSoALaterOpenRetries) {
    scratch();
    EXPECT_EQ(JsonReader::getInstance()->open("config/Late.json"), nullptr);
    writeFile("config/Late.json", "[{\"ID\": 1}]");
    const rapidjson::Document* doc = JsonReader::getInstance()->open("config/Late.json");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->Size(), 1u);
    EXPECT_EQ(logs.size(), 1u);
}

TEST_F(ConfigJsonReader, RefusesBadFilesWithOneLogLineEach) {
    useFolder(kData + "/bad");
    const char* files[] = {"missing.json",        "empty.json",   "blank.json",
                           "trailing_comma.json", "comment.json", "trailing_garbage.json",
                           "two_values.json",     "nan.json",     "bad_utf8.json",
                           "truncated.json"};
    for (const char* file : files) {
        // Cleared for each file, so the count of one below cannot include lines from the file
        // before.
        logs.clear();
        EXPECT_EQ(JsonReader::getInstance()->open(file), nullptr) << file;
        ASSERT_EQ(logs.size(), 1u) << file;
        EXPECT_NE(logs[0].find(file), std::string::npos) << logs[0];
        // purge serves as a probe here: had the failed document been stored, it would return true.
        EXPECT_FALSE(JsonReader::getInstance()->purge(file)) << file << " was cached";
    }
}

// Bytes behind the first NUL are dropped before the check for trailing text, so this file is
// accepted without a log line, while trailing_garbage.json in the same folder is refused.
TEST_F(ConfigJsonReader, TextEndsAtTheFirstNul) {
    useFolder(kData + "/bad");
    const rapidjson::Document* doc = JsonReader::getInstance()->open("nul_tail.json");
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->IsArray());
    EXPECT_EQ(doc->Size(), 1u);
    EXPECT_TRUE(logs.empty());
}

TEST_F(ConfigJsonReader, BracketsInsideStringsDoNotCountAsNesting) {
    useFolder(kData + "/bad");
    const rapidjson::Document* doc = JsonReader::getInstance()->open("brackets_in_string.json");
    // Success here means that the depth check has to follow where strings begin and end; counting
    // every bracket byte would not do.
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE((*doc)[0].IsString());
}

// Checks both sides of the depth limit with arrays and objects, then inputs far beyond it. A
// recursive parser spends stack on each level, so without the limit 100,000 brackets could
// overflow the stack instead of returning an error.
TEST_F(ConfigJsonReader, NestingLimit) {
    const int limit = JsonReader::kMaxDepth;
    struct Case {
        const char* name;
        std::string text;
        bool accepted;
    };
    const Case cases[] = {
        {"at the limit", std::string(limit, '[') + std::string(limit, ']'), true},
        {"objects and arrays at the limit",
         std::string("[") +
             [&] {
                 std::string s;
                 // Starts at 1 because the enclosing array already takes one level. With a limit
                 // of 4 the loop adds three objects, giving [{"a":{"a":{"a":1}}}], which is
                 // exactly four levels deep.
                 for (int i = 1; i < limit; ++i) {
                     s += "{\"a\":";
                 }
                 s += "1";
                 for (int i = 1; i < limit; ++i) {
                     s += "}";
                 }
                 return s;
             }() +
             "]",
         true},
        {"one past the limit", std::string(limit + 1, '[') + std::string(limit + 1, ']'), false},
        {"100,000 unclosed brackets", std::string(100000, '['), false},
        {"100,000 balanced brackets", std::string(100000, '[') + std::string(100000, ']'), false},
        {"100,000 unclosed objects",
         [] {
             std::string s;
             // No closing braces are added, so the refusal has to cope with text that ends while
             // still nested.
             for (int i = 0; i < 100000; ++i) {
                 s += "{\"a\":";
             }
             return s;
         }(),
         false},
    };
    for (const auto& c : cases) {
        logs.clear();
        // All cases reuse one file name. Without the purge, the document accepted in the first
        // case would answer the later ones.
        JsonReader::getInstance()->purgeAll();
        writeFile("config/Deep.json", c.text);
        const rapidjson::Document* doc = JsonReader::getInstance()->open("config/Deep.json");
        EXPECT_EQ(doc != nullptr, c.accepted) << c.name;
        EXPECT_EQ(logs.size(), c.accepted ? 0u : 1u) << c.name;
    }
}

TEST_F(ConfigJsonReader, SizeLimit) {
    const std::size_t limit = JsonReader::kMaxFileBytes;
    // Valid JSON padded with white space to the exact size.
    auto padded = [](std::size_t size) { return "[" + std::string(size - 2, ' ') + "]"; };
    writeFile("config/Exact.json", padded(limit));
    EXPECT_NE(JsonReader::getInstance()->open("config/Exact.json"), nullptr);
    EXPECT_TRUE(logs.empty());

    // A different file name, so the document cached for Exact.json cannot answer this open.
    writeFile("config/Big.json", padded(limit + 1));
    EXPECT_EQ(JsonReader::getInstance()->open("config/Big.json"), nullptr);
    ASSERT_EQ(logs.size(), 1u);
    // The text is valid JSON apart from its length, so the message must name the size and not a
    // syntax error.
    EXPECT_NE(logs[0].find("larger"), std::string::npos) << logs[0];

    // The same limit holds for text handed to the parser directly.
    std::string why;
    EXPECT_EQ(JsonReader::parse(padded(limit + 1), &why), nullptr);
    EXPECT_FALSE(why.empty());
}

// Feeds texts straight to the parser, without a file. A byte order mark is accepted in front of
// the value but refused behind it. A bare number such as 17 is a valid document, so code that
// needs an array has to check the root type itself.
TEST_F(ConfigJsonReader, StrictGrammar) {
    // clang-format off
    const std::pair<const char*, bool> cases[] = {
        {"[]", true},
        {" \n[1, -2, \"x\", {\"a\": null}, true] \r\n\t", true},
        {"{\"a\": 1}", true},
        {"17", true},
        {"\xEF\xBB\xBF[1]", true},
        {"[1]\xEF\xBB\xBF", false},
        {"[01]", false},
        {"[1,]", false},
        {"{\"a\": 1,}", false},
        {"['x']", false},
        {"[1] /* c */", false},
        {"[-Infinity]", false},
        {"[\"\\x\"]", false},
        {"", false},
        {"[1]]", false},
        // One value only: a second one after the first is refused, whatever its kind.
        {"[1] [2]", false},
        {"{\"a\": 1} {\"b\": 2}", false},
        {"1 2", false},
        {"\"a\" \"b\"", false},
        {"[1] x", false},
        {"{\"a\": [1, \"x\", {\"b\": null}], \"c\": -0.5e3}", true},
        // A multi-byte sequence cut by the end of the text (or by a NUL) is refused without
        // reading past the text.
        {"[\"\xF4", false},
        {"\"\xF0\x9F", false},
        {"[\"\xE6\xB8", false},
        {"{\"a\": \"\xC3", false},
    };
    // clang-format on
    for (const auto& [text, ok] : cases) {
        std::string why;
        // Only null or not null is compared; the reason in why is printed when the outcome differs
        // from the table.
        EXPECT_EQ(JsonReader::parse(text, &why) != nullptr, ok) << text << ": " << why;
    }
}

// --- the catalogues -----------------------------------------------------------------------

TEST_F(ConfigCatalogue, MessagesFirstIdWinsAndTheLanguageIsAskedEveryTime) {
    useFolder(kData + "/catalogue");
    perch::setLanguageOverride(perch::LanguageType::English);
    auto messages = MessageList::create();
    ASSERT_EQ(messages->getMessageList().size(), 7u);
    // Duplicate ids are reported once, with the file.
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].find("config/Message.json"), std::string::npos) << logs[0];
    EXPECT_NE(logs[0].find("3"), std::string::npos) << logs[0];

    // The file holds more than one message with ID 3, and the lookup returns the first in file
    // order.
    Message* three = messages->getMessageByID(3);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->Name_EN, "First three");
    EXPECT_EQ(three->getMessageText(), "First three");

    // The catalogue is not rebuilt between these switches. The message keeps both texts and picks
    // one on each call, and a language other than Chinese gets the English one.
    perch::setLanguageOverride(perch::LanguageType::Chinese);
    EXPECT_EQ(three->getMessageText(), "第一个三");
    EXPECT_EQ(messages->getMessageTextByID(1), "你好");
    perch::setLanguageOverride(perch::LanguageType::Other);
    EXPECT_EQ(three->getMessageText(), "First three");
    EXPECT_EQ(messages->getMessageTextByID(1), "Hello");

    // 0 and -1 give null because the file has no such IDs, not because the lookup turns down
    // numbers below 1: -4 is found.
    EXPECT_EQ(messages->getMessageByID(0), nullptr);
    EXPECT_EQ(messages->getMessageByID(-1), nullptr);
    ASSERT_NE(messages->getMessageByID(-4), nullptr);  // the file defines it

    // Drops the line about duplicates, so the count below covers the two failed lookups alone.
    logs.clear();
    EXPECT_EQ(messages->getMessageTextByID(77), "");
    EXPECT_EQ(messages->getMessageTextByID(77), "");
    EXPECT_EQ(logs.size(), 1u) << "a missing message is logged once";
}

TEST_F(ConfigCatalogue, BirdNamesAreFixedInTheLanguageOfTheBuild) {
    useFolder(kData + "/catalogue");
    perch::setLanguageOverride(perch::LanguageType::Chinese);
    // The order matters: ItemList copies each bird's name and description while Chinese is set,
    // and the switch to English comes afterwards. The bird stays Chinese, while message 10 itself
    // now answers "Robin".
    auto messages = MessageList::create();
    auto items = ItemList::create(messages.get());
    perch::setLanguageOverride(perch::LanguageType::English);

    DecoItem* robin = items->getDecoItemById(2);
    ASSERT_NE(robin, nullptr);
    EXPECT_EQ(robin->getFName(), "知更鸟");
    EXPECT_EQ(robin->getFDesc(), "清晨歌唱");
    EXPECT_EQ(messages->getMessageByID(10)->getMessageText(), "Robin");

    // A name whose message does not exist is empty, and reported with the file.
    DecoItem* seven = items->getDecoItemById(7);
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->getFName(), "");
    EXPECT_EQ(seven->getFDesc(), "清晨歌唱");
    // Both the file name and the missing message number 99 must be in the same line, so two
    // unrelated lines cannot satisfy the check together.
    bool reported = false;
    for (const auto& line : logs) {
        reported |= line.find("config/DecoItem.json") != std::string::npos &&
                    line.find("99") != std::string::npos;
    }
    EXPECT_TRUE(reported);
}

TEST_F(ConfigCatalogue, LookupsScanInFileOrder) {
    useFolder(kData + "/catalogue");
    perch::setLanguageOverride(perch::LanguageType::English);
    auto messages = MessageList::create();
    auto items = ItemList::create(messages.get());

    std::vector<int> ids;
    for (DecoItem* item : items->getDecoItemList()) {
        ids.push_back(item->getID());
    }
    // The list keeps both birds with ID 4 in file order; the duplicate matters only to the lookup,
    // which stops at the first.
    EXPECT_EQ(ids, (std::vector<int>{4, 2, 4, 7}));
    // The first of two items with one id wins.
    DecoItem* four = items->getDecoItemById(4);
    ASSERT_NE(four, nullptr);
    EXPECT_EQ(four->getFUnlockKey(), "k4");
    EXPECT_EQ(four->getFName(), "Wren");
    EXPECT_EQ(four->getFLockType(), 2);
    EXPECT_EQ(four->getFIcon(), "i4.png");
    EXPECT_EQ(four->getFGameBody(), "b4.png");
    EXPECT_EQ(four->getFNumber(), 40);
    EXPECT_EQ(four->getFType(), 1);
    EXPECT_EQ(items->getDecoItemById(0), nullptr);
    EXPECT_EQ(items->getDecoItemById(-2), nullptr);
    EXPECT_EQ(items->getDecoItemById(5), nullptr);
    // Copies of the lists share the records.
    EXPECT_EQ(items->getDecoItemList()[1], items->getDecoItemById(2));

    SignItem* day1 = items->getLoginRewardByDay(1);
    ASSERT_NE(day1, nullptr);
    EXPECT_EQ(day1->getFName(), "one");
    EXPECT_EQ(day1->getFTitle(), 1);
    EXPECT_EQ(day1->getFNumber(), 10);
    EXPECT_EQ(day1->getFIcon(), "r1.png");
    // The first list entry is day 2, yet day 1 was found above, so the reward lookup goes by ID
    // and not by position.
    EXPECT_EQ(items->getLoginRewardList().front()->getID(), 2);
    EXPECT_EQ(items->getLoginRewardByDay(3)->getFType(), 1);
    EXPECT_EQ(items->getLoginRewardByDay(3)->getFUnlockKey(), "k");
    EXPECT_EQ(items->getLoginRewardByDay(0), nullptr);
    EXPECT_EQ(items->getLoginRewardByDay(8), nullptr);

    MoreGameItem* beta = items->getMoreGameItemById(2);
    ASSERT_NE(beta, nullptr);
    EXPECT_EQ(beta->getFName(), "Beta");
    EXPECT_EQ(beta->getFPackID(), "org.beta");
    EXPECT_EQ(beta->getFUnlockkey(), "ub");
    EXPECT_EQ(beta->getFIcon(), "b.png");
    EXPECT_EQ(items->getMoreGameItemList().size(), 2u);
    EXPECT_EQ(items->getMoreGameItemById(0), nullptr);

    ASSERT_EQ(items->getBarrierList().size(), 2u);
    Barrier* second = items->getBarrierList()[1];
    EXPECT_EQ(second->getIsControl(), 1) << "any value above 0 is stored as 1";
    // The Range text is kept as parsed numbers, including the third, although matching a score
    // uses just the first two.
    EXPECT_EQ(second->getRange(), (std::vector<int>{100, 500, 900}));
    EXPECT_EQ(second->getRandom(), 100);
    EXPECT_EQ(second->getEveryScore(), 10);
}

TEST_F(ConfigCatalogue, SoundRecords) {
    useFolder(kData + "/catalogue");
    std::vector<Sound> sounds;
    JsonRecord::forEachElement(ConfigDataCenter::getInstance()->sound(), "config/Sound.json",
                               [&](JsonRecord& record) {
                                   // fromJson returns an owning pointer. Dereferencing it copies
                                   // the Sound into the vector before the temporary is destroyed
                                   // at the end of the statement.
                                   sounds.push_back(*Sound::fromJson(record));
                                   return sounds.back().SoundID;
                               });
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_TRUE(sounds[0].IsMusic);
    EXPECT_EQ(sounds[0].SceneID, 2);
    EXPECT_EQ(sounds[0].IsLoop, 1);
    EXPECT_EQ(sounds[0].IosFile, "ios/");
    EXPECT_EQ(sounds[0].soundFile(), "sounds/theme.ogg");
    EXPECT_FALSE(sounds[1].IsMusic) << "a negative flag is not music";
    EXPECT_EQ(sounds[1].soundFile(), "") << "\"null\" marks an entry without a file";
    EXPECT_TRUE(logs.empty());
}

TEST_F(ConfigCatalogue, MistypedMembersReadAsZeroOrEmpty) {
    useFolder(kData + "/mistyped");
    perch::setLanguageOverride(perch::LanguageType::Chinese);
    auto messages = MessageList::create();
    auto items = ItemList::create(messages.get());

    // A mistyped Chinese text reads empty.
    ASSERT_NE(messages->getMessageByID(10), nullptr);
    EXPECT_EQ(messages->getMessageByID(10)->getMessageText(), "");

    // Mistyped birds are not sold: a price that reads 0 would give them away.
    const auto birds = items->getDecoItemList();
    ASSERT_EQ(birds.size(), 1u) << "elements that are not objects are skipped";
    // The first of a repeated key counts; unknown keys are ignored.
    EXPECT_EQ(birds[0]->getID(), 9);
    EXPECT_EQ(birds[0]->getFUnlockKey(), "first");
    EXPECT_EQ(birds[0]->getFNumber(), 5);
    EXPECT_EQ(birds[0]->getFLockType(), 0) << "absent";
    EXPECT_EQ(birds[0]->getFName(), "");

    // Roots that are not arrays give no records.
    EXPECT_TRUE(items->getBarrierList().empty());
    EXPECT_EQ(items->getBarrierByScore(50), nullptr);
    EXPECT_TRUE(items->getLoginRewardList().empty());

    // A negative ID can be looked up like any other if the file defines it.
    MoreGameItem* game = items->getMoreGameItemById(-1);
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->getFName(), "");
    EXPECT_EQ(game->getFPackID(), "");
    EXPECT_EQ(game->getFUnlockkey(), "u");

    // One line per bad file: Message, Barrier, SignItem, DecoItem, MoreGameItem.
    std::vector<std::string> files;
    for (const auto& line : logs) {
        for (const char* f : {"Message", "Barrier", "SignItem", "DecoItem", "MoreGameItem"}) {
            if (line.find(std::string("config/") + f + ".json") != std::string::npos) {
                files.push_back(f);
            }
        }
    }
    EXPECT_EQ(files, (std::vector<std::string>{"Message", "Barrier", "SignItem", "DecoItem",
                                               "MoreGameItem"}))
        << ::testing::PrintToString(logs);
}

TEST_F(ConfigCatalogue, MissingFilesGiveEmptyCatalogues) {
    scratch();  // an empty folder
    auto messages = MessageList::create();
    auto items = ItemList::create(messages.get());
    EXPECT_TRUE(messages->getMessageList().empty());
    EXPECT_EQ(messages->getMessageByID(1), nullptr);
    EXPECT_TRUE(items->getBarrierList().empty());
    EXPECT_TRUE(items->getLoginRewardList().empty());
    EXPECT_TRUE(items->getDecoItemList().empty());
    EXPECT_TRUE(items->getMoreGameItemList().empty());
    EXPECT_EQ(items->getBarrierByScore(10), nullptr);
    EXPECT_EQ(items->getLoginRewardByDay(1), nullptr);
    EXPECT_EQ(items->getDecoItemById(1), nullptr);
    EXPECT_EQ(items->getMoreGameItemById(1), nullptr);
    // One line from MessageList and four from ItemList. The failed lookups above come before this
    // count, so they must not log anything either.
    EXPECT_EQ(logs.size(), 5u) << "one line per missing file";
}

TEST_F(ConfigCatalogue, HostileFilesGiveEmptyCatalogues) {
    // In turn: nested too deeply, two bytes over the size limit, text behind the array, and a
    // trailing comma. The last two contain a complete record with ID 1, which shows that nothing
    // parsed before the error is kept.
    const std::string hostile[] = {std::string(100000, '['),
                                   "[" + std::string(JsonReader::kMaxFileBytes, ' ') + "]",
                                   "[{\"ID\": 1}] trailing", "[{\"ID\": 1},]"};
    for (const auto& text : hostile) {
        // The same five names are rewritten for each text, so cached documents have to go first.
        JsonReader::getInstance()->purgeAll();
        for (const char* f : {"Message", "Barrier", "SignItem", "DecoItem", "MoreGameItem"}) {
            writeFile(std::string("config/") + f + ".json", text);
        }
        auto messages = MessageList::create();
        auto items = ItemList::create(messages.get());
        EXPECT_TRUE(messages->getMessageList().empty());
        EXPECT_TRUE(items->getBarrierList().empty());
        EXPECT_TRUE(items->getLoginRewardList().empty());
        EXPECT_TRUE(items->getDecoItemList().empty());
        EXPECT_TRUE(items->getMoreGameItemList().empty());
    }
}

TEST_F(ConfigCatalogue, RecordsPastTheLimitAreIgnored) {
    // Ten more than the limit, a number that comes back in the log line checked at the end.
    const int count = JsonRecord::kMaxRecords + 10;
    std::string messages = "[";
    std::string birds = "[";
    for (int i = 1; i <= count; ++i) {
        const std::string sep = i > 1 ? "," : "";
        messages += sep + "{\"ID\":" + std::to_string(i) + ",\"Name_EN\":\"n\",\"Name_CN\":\"n\"}";
        // Names that are never found make every bird scan the whole message table.
        birds += sep + "{\"ID\":" + std::to_string(i) +
                 ",\"Name\":-1,\"Desc\":-2,\"UnlockKey\":\"k" + std::to_string(i) +
                 "\",\"Number\":1}";
    }
    writeFile("config/Message.json", messages + "]");
    writeFile("config/DecoItem.json", birds + "]");
    auto list = MessageList::create();
    auto items = ItemList::create(list.get());
    EXPECT_EQ(list->getMessageList().size(), static_cast<size_t>(JsonRecord::kMaxRecords));
    EXPECT_EQ(items->getDecoItemList().size(), static_cast<size_t>(JsonRecord::kMaxRecords));
    // The last ID lies ten places past the limit, so its record was not loaded.
    EXPECT_EQ(list->getMessageByID(count), nullptr);
    int lines = 0;
    for (const auto& line : logs) {
        // The comparison yields 0 or 1, so this counts matching lines: one for the messages and
        // one for the birds.
        lines += line.find("10 element(s) past the first") != std::string::npos;
    }
    EXPECT_EQ(lines, 2) << ::testing::PrintToString(logs);
}

TEST_F(ConfigCatalogue, GetInstanceBuildsOnceAndReturnsTheSameObject) {
    // The shared objects are built from whatever folder is set at their first call and are then
    // returned again, so the shipped data is selected before that call.
    useFolder(kRes);
    MessageList* messages = MessageList::getInstance();
    ItemList* items = ItemList::getInstance();
    ASSERT_NE(messages, nullptr);
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(MessageList::getInstance(), messages);
    EXPECT_EQ(ItemList::getInstance(), items);
}

// --- barrier for a score ------------------------------------------------------------------

TEST_F(ConfigBarrier, ByScore) {
    // An entry matches when low < score, and, if IsControl is 1, also score <= high; with
    // IsControl 0 the upper bound is ignored. The first match in file order wins. For {0,100}
    // controlled and {100,500} open, score 0 finds nothing, 100 gives ID 1, 101 gives ID 2, and so
    // does 501.
    struct Case {
        const char* name;
        const char* file;
        std::vector<std::pair<int, int>> scoreToId;  // id 0: no entry
    };
    // Entries whose range is missing, lacks braces or has fewer than two numbers are skipped and
    // the scan goes on. In the third case from the end, x reads as 0, so {x,30} accepts 1 to 30.
    // The lowest int is written as -2147483647 - 1 because 2147483648 does not fit an int.
    const Case cases[] = {
        {"controlled window, then an open one",
         R"([{"ID": 1, "IsControl": 1, "Range": "{0,100}", "Random": 50},
             {"ID": 2, "IsControl": 0, "Range": "{100,500}", "Random": 50}])",
         {{0, 0}, {1, 1}, {50, 1}, {100, 1}, {101, 2}, {500, 2}, {501, 2}, {1000000, 2}, {-5, 0}}},
        {"low above high, open",
         R"([{"ID": 3, "IsControl": 0, "Range": "{50,40}"}])",
         {{40, 0}, {50, 0}, {51, 3}, {9999, 3}}},
        {"low above high, controlled",
         R"([{"ID": 4, "IsControl": 1, "Range": "{50,40}"}])",
         {{40, 0}, {50, 0}, {51, 0}, {9999, 0}}},
        {"range without braces",
         R"([{"ID": 5, "IsControl": 0, "Range": "0,100"}])",
         {{1, 0}, {100, 0}, {101, 0}}},
        {"fewer than two numbers, then a match",
         R"([{"ID": 6, "IsControl": 0, "Range": "{0}"},
             {"ID": 7, "IsControl": 0, "Range": "{}"},
             {"ID": 8, "IsControl": 1, "Range": "{0,10,3}"}])",
         {{5, 8}, {10, 8}, {11, 0}}},
        {"an early open entry answers every later score",
         R"([{"ID": 9, "IsControl": 0, "Range": "{0,10}"},
             {"ID": 10, "IsControl": 1, "Range": "{10,20}"}])",
         {{5, 9}, {15, 9}, {25, 9}}},
        {"a piece that is not a number reads 0",
         R"([{"ID": 11, "IsControl": 1, "Range": "{x,30}"}])",
         {{0, 0}, {1, 11}, {30, 11}, {31, 0}}},
        {"signed 32-bit bounds",
         R"([{"ID": 12, "IsControl": 1, "Range": "{-2147483648,2147483647}"}])",
         {{-2147483647 - 1, 0}, {-2147483647, 12}, {0, 12}, {2147483647, 12}}},
        {"a missing range never matches", R"([{"ID": 13, "IsControl": 0}])", {{1, 0}}},
    };
    for (const auto& c : cases) {
        JsonReader::getInstance()->purgeAll();
        writeFile("config/Barrier.json", c.file);
        // The message list is a temporary that is destroyed at the end of this statement. That is
        // enough because create fixes the texts while it runs, and the score lookups below do not
        // need them.
        auto items = ItemList::create(MessageList::create().get());
        for (const auto& [score, id] : c.scoreToId) {
            Barrier* b = items->getBarrierByScore(score);
            EXPECT_EQ(b == nullptr ? 0 : b->getID(), id) << c.name << ", score " << score;
        }
    }
}

// An entry without Random still matches its scores; the missing member reads as 0 and does not
// discard the record.
TEST_F(ConfigBarrier, AbsentRandomNeverPlacesABarrier) {
    writeFile("config/Barrier.json",
              R"([{"ID": 1, "IsControl": 0, "Range": "{0,100}", "EveryScore": 20}])");
    auto items = ItemList::create(MessageList::create().get());
    Barrier* b = items->getBarrierByScore(10);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getRandom(), 0);
    EXPECT_EQ(b->getEveryScore(), 20);
}

// --- the shipped configuration ------------------------------------------------------------

TEST_F(ConfigShipped, EveryFileParsesCleanly) {
    useFolder(kRes);
    ConfigDataCenter* config = ConfigDataCenter::getInstance();
    for (const rapidjson::Document* doc :
         {config->sound(), config->message(), config->barrier(), config->signitem(),
          config->decoitem(), config->moregameitem()}) {
        ASSERT_NE(doc, nullptr);
        EXPECT_TRUE(doc->IsArray());
        EXPECT_GT(doc->Size(), 0u);
    }
    std::vector<std::unique_ptr<Sound>> sounds;
    // Neither catalogue below loads the sounds, so they are walked here to bring their complaints
    // into logs as well.
    JsonRecord::forEachElement(config->sound(), ConfigDataCenter::kSoundFile,
                               [&](JsonRecord& record) {
                                   sounds.push_back(Sound::fromJson(record));
                                   return sounds.back()->SoundID;
                               });
    // Bird texts are chosen while the list is built, so one build per language is needed to reach
    // both. The objects are thrown away; what counts is that they log nothing.
    for (auto lang : {perch::LanguageType::English, perch::LanguageType::Chinese}) {
        perch::setLanguageOverride(lang);
        auto messages = MessageList::create();
        auto items = ItemList::create(messages.get());
    }
    // Every key present and well typed, no repeated ids, every named message there.
    EXPECT_TRUE(logs.empty()) << ::testing::PrintToString(logs);

    std::set<int> soundIds;
    for (const auto& s : sounds) {
        soundIds.insert(s->SoundID);
        EXPECT_NE(s->soundFile(), "") << s->SoundID;
    }
    for (int id : {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 17}) {
        EXPECT_EQ(soundIds.count(id), 1u) << "sound " << id;
    }
    for (const auto& s : sounds) {
        // IDs 1 and 2 must be marked as music and every other sound must not be.
        EXPECT_EQ(s->IsMusic, s->SoundID == 1 || s->SoundID == 2) << s->SoundID;
    }
}

TEST_F(ConfigShipped, EveryMessageTheGameShowsExistsInBothLanguages) {
    useFolder(kRes);
    auto messages = MessageList::create();
    auto items = ItemList::create(messages.get());
    // These IDs are not found through the item files, so they are listed by hand; the IDs used by
    // sign-in titles, bird names and descriptions are added from the data. A new fixed message ID
    // has to be added here to be covered.
    std::set<int> used = {1, 2, 4, 5, 6, 7, 8, 9, 18};
    for (SignItem* day : items->getLoginRewardList()) {
        used.insert(day->getFTitle());
    }
    // Goes back to the raw records because a DecoItem holds the finished texts and no longer the
    // message numbers. A sign-in title stays a number, so the loop above can ask the item.
    JsonRecord::forEachElement(ConfigDataCenter::getInstance()->decoitem(), "DecoItem",
                               [&](JsonRecord& record) {
                                   used.insert(record.getInt("Name"));
                                   used.insert(record.getInt("Desc"));
                                   return record.getInt("ID");
                               });
    for (int id : used) {
        Message* m = messages->getMessageByID(id);
        ASSERT_NE(m, nullptr) << "message " << id;
        EXPECT_FALSE(m->Name_EN.empty()) << "message " << id;
        EXPECT_FALSE(m->Name_CN.empty()) << "message " << id;
        // Chinese text really is Chinese: at least one character outside ASCII.
        bool wide = false;
        // In UTF-8 the bytes of a character outside ASCII are 0x80 or higher. The loop variable is
        // unsigned because a signed char would hold them as negative values and the comparison
        // would fail.
        for (unsigned char ch : m->Name_CN) {
            wide |= ch >= 0x80;
        }
        EXPECT_TRUE(wide) << "message " << id << ": " << m->Name_CN;
    }
}

TEST_F(ConfigShipped, ContentRules) {
    useFolder(kRes);
    auto messages = MessageList::create();
    auto items = ItemList::create(messages.get());

    // Seven sign-in days, each configured once, rising diamonds and one other kind.
    const auto days = items->getLoginRewardList();
    ASSERT_EQ(days.size(), 7u);
    // Starting at 0 also forces the first diamond reward to be positive. Days of another type are
    // passed over without resetting it, so the next diamond day must still beat the last one.
    int lastDiamonds = 0;
    bool otherKind = false;
    for (int d = 1; d <= 7; ++d) {
        // Seven entries in the list and a hit for each day from 1 to 7 together prove that no day
        // is repeated.
        SignItem* day = items->getLoginRewardByDay(d);
        ASSERT_NE(day, nullptr) << d;
        EXPECT_FALSE(day->getFIcon().empty());
        if (day->getFType() == 0) {
            EXPECT_GT(day->getFNumber(), lastDiamonds) << "day " << d;
            lastDiamonds = day->getFNumber();
        } else {
            otherKind = true;
        }
    }
    EXPECT_TRUE(otherKind);

    // Birds: positive unique ids and unique non-empty unlock keys; the first free bird is the
    // default; every lock type the shop knows is used; prices of bought birds rise.
    std::set<int> ids;
    std::set<std::string> keys;
    std::set<int> lockTypes;
    // Below any valid price, so a first bought bird priced 0 would still pass; from then on prices
    // must strictly rise in file order.
    int lastPrice = -1;
    const DecoItem* firstFree = nullptr;
    for (DecoItem* bird : items->getDecoItemList()) {
        EXPECT_GT(bird->getID(), 0);
        // insert reports false in second when the value is already in the set, which makes this
        // the check for uniqueness.
        EXPECT_TRUE(ids.insert(bird->getID()).second) << bird->getID();
        EXPECT_FALSE(bird->getFUnlockKey().empty());
        EXPECT_TRUE(keys.insert(bird->getFUnlockKey()).second) << bird->getFUnlockKey();
        EXPECT_FALSE(bird->getFName().empty());
        EXPECT_FALSE(bird->getFDesc().empty());
        lockTypes.insert(bird->getFLockType());
        if (bird->getFLockType() == 0 && firstFree == nullptr) {
            firstFree = bird;
        }
        if (bird->getFLockType() == 2) {
            EXPECT_GT(bird->getFNumber(), lastPrice) << bird->getID();
            lastPrice = bird->getFNumber();
        }
    }
    EXPECT_GE(ids.size(), 6u);
    ASSERT_NE(firstFree, nullptr);
    EXPECT_EQ(firstFree, items->getDecoItemList().front());
    // Comparing whole sets also rejects a lock type outside 0 to 3, not just a missing one.
    EXPECT_EQ(lockTypes, (std::set<int>{0, 1, 2, 3}));

    // Barriers: none at the start, an entry for every score after that, and they grow more
    // frequent as the score grows.
    EXPECT_EQ(items->getBarrierByScore(0), nullptr);
    // Lets the first chance be 0, which the shipped data has at score 1.
    int lastChance = -1;
    // Tries each score instead of just the range ends, because the lower bound is exclusive and
    // gaps are easy to make: after {0,100}, a range starting at 101 first matches 102 and leaves
    // 101 without an entry.
    for (int score = 1; score <= 100000; ++score) {
        Barrier* b = items->getBarrierByScore(score);
        ASSERT_NE(b, nullptr) << score;
        EXPECT_GT(b->getEveryScore(), 0);
        // Equal is allowed, since neighbouring scores normally share one entry.
        EXPECT_GE(b->getRandom(), lastChance) << score;
        lastChance = b->getRandom();
    }
    EXPECT_EQ(items->getBarrierByScore(1)->getRandom(), 0) << "early play is calm";

    for (MoreGameItem* game : items->getMoreGameItemList()) {
        EXPECT_GT(game->getID(), 0);
        EXPECT_FALSE(game->getFPackID().empty());
    }
}

TEST_F(ConfigShipped, EveryImagePathExists) {
    ASSERT_TRUE(fs::is_directory(kRes + "/imgs")) << "the game's art ships in res/imgs/";
    useFolder(kRes);
    auto messages = MessageList::create();
    auto items = ItemList::create(messages.get());
    std::vector<std::string> paths;
    for (SignItem* day : items->getLoginRewardList()) {
        paths.push_back(day->getFIcon());
    }
    for (DecoItem* bird : items->getDecoItemList()) {
        paths.push_back(bird->getFIcon());
        paths.push_back(bird->getFGameBody());
    }
    for (MoreGameItem* game : items->getMoreGameItemList()) {
        paths.push_back(game->getFIcon());
    }
    // Without this, empty catalogues would skip the loop below and the test would pass without
    // checking a single path.
    ASSERT_FALSE(paths.empty());
    for (const auto& p : paths) {
        // An empty path fails too, since it leaves the res folder itself, which is not a regular
        // file.
        EXPECT_TRUE(fs::is_regular_file(kRes + "/" + p)) << p;
    }
}

TEST_F(ConfigShipped, EverySoundFileExists) {
    ASSERT_TRUE(fs::is_directory(kRes + "/sounds")) << "the game's sounds ship in res/sounds/";
    useFolder(kRes);
    std::vector<std::string> files;
    JsonRecord::forEachElement(ConfigDataCenter::getInstance()->sound(),
                               ConfigDataCenter::kSoundFile, [&](JsonRecord& record) {
                                   auto s = Sound::fromJson(record);
                                   // The path already starts with sounds/, so it is joined to the
                                   // res folder as it is. An entry without a file gives an empty
                                   // string and fails the check below.
                                   files.push_back(s->soundFile());
                                   return s->SoundID;
                               });
    ASSERT_FALSE(files.empty());
    for (const auto& f : files) {
        EXPECT_TRUE(fs::is_regular_file(kRes + "/" + f)) << f;
    }
}

TEST_F(ConfigCatalogue, BirdsThatCannotBeSoldSafelyAreRefused) {
    // A valid bird that must survive in each case. Its key k1 is also what the last case collides
    // with, so the earlier bird in the file keeps the key.
    const std::string good =
        R"({"ID": 1, "Name": 0, "Desc": 0, "Type": 1, "LockType": 2, "UnlockKey": "k1", "Number": 60})";
    struct Case {
        const char* bad;     // the members that differ from a sound bird 2
        const char* reason;  // in the file's log line
    };
    // A price given as text, as a fraction or not at all gets the same reason, and a missing
    // unlock key is treated like an empty one. Keys the game already saves under are refused in
    // both spellings, as is a key taken by an earlier bird.
    const Case cases[] = {
        {R"("UnlockKey": "k2", "Number": -100)", "price -100 is negative"},
        {R"("UnlockKey": "k2", "Number": -2147483648)", "price -2147483648 is negative"},
        {R"("UnlockKey": "k2", "Number": "60")", "price is not a whole number"},
        {R"("UnlockKey": "k2", "Number": 60.7)", "price is not a whole number"},
        {R"("UnlockKey": "k2")", "price is not a whole number"},
        {R"("UnlockKey": "", "Number": 60)", "no unlock key"},
        {R"("Number": 60)", "no unlock key"},
        {R"("UnlockKey": "SAVE_ID_INT_DIAMOND", "Number": 60)",
         "unlock key \"SAVE_ID_INT_DIAMOND\" is already a saved key"},
        {R"("UnlockKey": "Enum_SaveID_LoginDay", "Number": 60)", "is already a saved key"},
        {R"("UnlockKey": "k1", "Number": 60)", "unlock key \"k1\" is already a saved key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bad);
        JsonReader::getInstance()->purgeAll();
        logs.clear();
        // The bad members complete a second element that is otherwise like the first, so a refusal
        // can be traced to them.
        writeFile("config/DecoItem.json",
                  "[" + good + R"(, {"ID": 2, "Name": 0, "Desc": 0, "Type": 1, "LockType": 2, )" +
                      c.bad + "}]");
        auto messages = MessageList::create();
        auto items = ItemList::create(messages.get());
        // One bird is left: a refusal drops that element alone and not the whole file.
        ASSERT_EQ(items->getDecoItemList().size(), 1u);
        EXPECT_EQ(items->getDecoItemList()[0]->getID(), 1);
        EXPECT_EQ(items->getDecoItemById(2), nullptr);
        int lines = 0;
        for (const auto& line : logs) {
            // The scratch folder lacks the other files, and those are logged as well, so only
            // lines about DecoItem.json count. Name and Desc are 0 in both birds and must not add
            // a report of their own, or the count would exceed one.
            if (line.find("config/DecoItem.json") != std::string::npos) {
                ++lines;
                // Elements are counted from 1 in this message, so the second array entry is
                // element 2, which here happens to equal its ID.
                EXPECT_NE(line.find("bird at element 2 (ID 2) refused"), std::string::npos) << line;
                EXPECT_NE(line.find(c.reason), std::string::npos) << line;
            }
        }
        EXPECT_EQ(lines, 1) << ::testing::PrintToString(logs);
    }
}
