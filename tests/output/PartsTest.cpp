#include "TavloCodecAggregationModule/FrameGrid.h"
#include "TavloMpegModule/SampleTimeline.h"
#include "TavloOutputModule/HlsFolder.h"
#include "TavloOutputModule/Interleaver.h"
#include "TavloOutputModule/Mp4Boxes.h"
#include "TavloOutputModule/Mp4Index.h"
#include "TavloOutputModule/PacketQueue.h"
#include "TavloOutputModule/RecordPath.h"
#include "TavloOutputModule/UrlTarget.h"
#include "output/LossRow.h"
#include "shared/Backoff.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace tavlo;

constexpr qint64 step = 40'000;

TEST(FrameGrid, GivesEveryPictureThatJittersAStepOfItsOwn)
{
    std::minstd_rand random(3);
    FrameGrid grid(25, 1);
    for (qint64 i = 0; i < 1000; ++i) {
        const qint64 jitter = i == 0 ? 0 : static_cast<qint64>(random() % 70'000) - 35'000;
        const FrameGrid::Place place = grid.accept(500 + i * step + jitter);
        ASSERT_TRUE(place.taken) << i;
        ASSERT_EQ(place.index, i);
        ASSERT_EQ(place.repeats, 0);
    }
    EXPECT_EQ(grid.timeOf(1000), 500 + 1000 * step);
}

TEST(FrameGrid, FillsLostStepsLeavesOutExtraPicturesAndFollowsTheClock)
{
    FrameGrid grid(30000, 1001);
    const auto at = [](double steps) { return static_cast<qint64>(steps * 1'001'000 / 30); };
    EXPECT_EQ(grid.accept(at(0)).index, 0);
    EXPECT_EQ(grid.accept(at(4)).repeats, 3);
    EXPECT_FALSE(grid.accept(at(4)).taken);
    EXPECT_EQ(grid.accept(at(5)).index, 5);
    EXPECT_EQ(grid.accept(at(2000)).repeats, 0); // too long to be filled, and still at its time
    EXPECT_EQ(grid.accept(at(2001)).index, 2001);
    EXPECT_EQ(grid.accept(at(-9000)).index, 2002); // the clock was set back
    EXPECT_EQ(grid.accept(at(-8999)).index, 2003);

    FrameGrid slow(25, 1); // a source that is 0.1 % slow
    qint64 last = 0, repeats = 0;
    for (qint64 i = 0; i < 10'000; ++i) {
        const FrameGrid::Place place = slow.accept(i * 40'040);
        last = place.index;
        repeats += place.repeats;
    }
    EXPECT_NEAR(static_cast<double>(repeats), 10, 1);
    EXPECT_NEAR(static_cast<double>(slow.timeOf(last)), 9'999.0 * 40'040, step);
}

TEST(SampleTimeline, FollowsTheCountThroughJitterAndDrift)
{
    std::minstd_rand random(5);
    SampleTimeline timeline(48000);
    qint64 previous = 0, sample = 0;
    for (qint64 i = 0; i < 10'000; ++i) {
        const qint64 clock = i * 20'004; // the sound's clock is 0.02 % fast
        const SampleTimeline::Place place = timeline.accept(clock + static_cast<qint64>(random() % 10'000), 960);
        ASSERT_EQ(place.silence, 0);
        ASSERT_EQ(place.skip, 0);
        const qint64 time = timeline.timeOf(sample);
        if (i > 0) {
            ASSERT_NEAR(static_cast<double>(time - previous), 20'000, 110); // no ear hears it
        }
        if (i > 100) {
            ASSERT_NEAR(static_cast<double>(time), static_cast<double>(clock), 12'000);
        }
        previous = time;
        sample += 960;
    }
}

TEST(SampleTimeline, FillsGapsAndSkipsWhatComesTwice)
{
    SampleTimeline timeline(48000);
    timeline.accept(0, 4800);
    EXPECT_EQ(timeline.accept(1'100'000, 4800).silence, 48'000); // a second is missing
    EXPECT_EQ(timeline.accept(1'100'000, 4800).skip, 4800);      // the same again
    EXPECT_EQ(timeline.accept(1'200'000, 4800).skip, 0);
    EXPECT_EQ(timeline.accept(3'600'000'000, 4800).silence, 0); // too long to be filled
    EXPECT_EQ(timeline.timeOf(4800 + 48'000 + 2 * 4800), 3'600'000'000);
}

CodedPacketPtr packet(bool video, qint64 dts, bool key = false)
{
    block_t* const block = block_Alloc(1);
    block->i_pts = block->i_dts = dts;
    block->i_flags = key ? BLOCK_FLAG_TYPE_I : 0;
    return std::make_shared<CodedPacket>(BlockPtr(block), video);
}

std::vector<qint64> timesOf(const std::vector<CodedPacketPtr>& packets)
{
    std::vector<qint64> times;
    for (const CodedPacketPtr& one : packets)
        times.push_back(one->dts());
    return times;
}

TEST(Interleaver, OrdersTwoStreamsAndWaitsForNeitherForEver)
{
    Interleaver both(true, true, 5'000);
    std::vector<CodedPacketPtr> out;
    for (qint64 time : {0, 40, 80})
        both.push(packet(true, time), out);
    EXPECT_TRUE(out.empty());
    for (qint64 time : {10, 30, 50, 90})
        both.push(packet(false, time), out);
    EXPECT_EQ(timesOf(out), (std::vector<qint64>{0, 10, 30, 40, 50, 80}));
    both.push(packet(false, 90 + 5'000), out); // the pictures have broken off
    EXPECT_EQ(out.back()->dts(), 80);
    both.push(packet(false, 90 + 5'001), out);
    EXPECT_EQ(out.back()->dts(), 90);
    both.drain(out);
    EXPECT_EQ(out.size(), 9U);

    Interleaver pictures(true, false, 0);
    out.clear();
    pictures.push(packet(true, 5), out);
    EXPECT_EQ(out.size(), 1U);
}

TEST(PacketQueue, DropsTheOldestUpToAKeyPictureWhenItIsTooLong)
{
    PacketQueue queue(100, true);
    for (qint64 time = 0; time <= 100; time += 10)
        queue.push(packet(true, time, time % 50 == 0));
    EXPECT_EQ(queue.dropped(), 0U);
    queue.push(packet(true, 110));
    EXPECT_EQ(queue.dropped(), 5U);
    EXPECT_EQ(queue.pop()->dts(), 50);

    queue.push(packet(true, 1000));
    EXPECT_EQ(queue.dropped(), 5U + 4U);
    queue.end();
    EXPECT_EQ(queue.pop()->dts(), 100);
}

TEST(PacketQueue, WithoutAKeyPictureItWaitsForOne)
{
    PacketQueue queue(100, true);
    queue.push(packet(true, 0, true));
    queue.push(packet(true, 500));
    queue.push(packet(true, 510));
    queue.push(packet(false, 515));
    queue.push(packet(true, 520, true));
    queue.end();
    EXPECT_EQ(queue.pop()->dts(), 520);
    EXPECT_EQ(queue.pop(), nullptr);
    EXPECT_EQ(queue.dropped(), 3U);
}

TEST(Backoff, GrowsToAMinute)
{
    Backoff backoff(1);
    double expected = 2000;
    for (int i = 0; i < 10; ++i) {
        const auto pause = static_cast<double>(backoff.next().count());
        EXPECT_GE(pause, expected * 0.75);
        EXPECT_LE(pause, std::min(expected * 1.25, 60'000.0));
        expected = std::min(expected * 2, 60'000.0);
    }
    backoff.reset();
    EXPECT_LE(backoff.next().count(), 2500);
}

TEST(RecordPath, WritesTimesAndStaysInItsFolder)
{
    const QDateTime time(QDate(2026, 3, 7), QTime(9, 5, 2));
    const auto name = [&](const char* text) {
        return recordFileName(QString::fromLatin1(text), QStringLiteral("yy-MM-dd/hh_mm_ss"), time);
    };
    EXPECT_EQ(name("show_${TIME}"), QStringLiteral("show_26-03-07/09_05_02"));
    EXPECT_EQ(name("../../etc\\${TIME}/x"), QStringLiteral("etc/26-03-07/09_05_02/x"));
    EXPECT_EQ(name(".."), QStringLiteral("record"));
    EXPECT_TRUE(resolvedFolder(QStringLiteral("d:\\records\\vod\\1\\")).endsWith(QStringLiteral("/records/vod/1")));
    EXPECT_FALSE(resolvedFolder(QStringLiteral("d:\\records")).contains(QLatin1Char(':')));
}

TEST(HlsFolder, ClearsWhatTheListNamesAndNothingElse)
{
    const QTemporaryDir folder;
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    for (const char* name : {"index7.ts", "index8.ts", "index9.ts", "index1.ts", "show.ts"})
        write(name, "x");
    write("index.m3u8", "#EXTM3U\n#index1.ts\n#EXTINF:1,\nindex8.ts\n#EXTINF:1,\r\nindex9.ts\r\n../show.ts\nshow.ts\n");
    const QStringList kept{"index1.ts", "show.ts"};
    prepareHlsFolder(folder.path(), false);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 6);
    prepareHlsFolder(folder.path(), true);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), kept);
    prepareHlsFolder(folder.filePath(QStringLiteral("a/b")), true);
    EXPECT_TRUE(QDir(folder.filePath(QStringLiteral("a/b"))).exists());
}

TEST(LossRow, TellsTheFirstOfEachRowAndOneOfAHundred)
{
    LossRow row;
    const auto told = [&row](int losses) {
        int count = 0;
        while (losses-- > 0)
            count += row.isTold();
        return count;
    };
    EXPECT_EQ(told(201), 3);
    for (int i = 1; i < LossRow::quiet; ++i)
        row.good();
    EXPECT_EQ(told(99), 0); // still the same row
    for (int i = 0; i < LossRow::quiet; ++i)
        row.good();
    EXPECT_EQ(told(100), 1);
}

TEST(ShownUrl, HidesKeysAndPasswords)
{
    EXPECT_EQ(shownUrl("rtmp://me:secret@host:1935/live/key?token=1"), "rtmp://host:1935/live/***");
    EXPECT_EQ(shownUrl("srt://10.0.0.1:9000?passphrase=secret"), "srt://10.0.0.1:9000");
    EXPECT_EQ(shownUrl("tcp://127.0.0.1:5"), "tcp://127.0.0.1:5");
    EXPECT_EQ(shownUrl("http://a@b@host/p@q/r"), "http://host/p@q/***");
    EXPECT_EQ(shownUrl("rtmp://host/live/key//"), "rtmp://host/live/***");
    EXPECT_EQ(shownUrl("rtmp://host/live/key playpath=secret/x"), "rtmp://host/live/***");
    EXPECT_EQ(shownUrl("rtmp://host/"), "rtmp://host/");
    EXPECT_EQ(shownUrl("me:secret@host/live/key?token=1"), "host/live/***");
    EXPECT_EQ(shownUrl("/output_0"), "/***");
}

/// Whether a file gets an index; one that does not is left as it is.
bool isIndexed(const QByteArray& bytes)
{
    const QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("one.mp4")));
    EXPECT_TRUE(file.open(QIODevice::ReadWrite));
    file.write(bytes);
    file.flush();
    QString error;
    const bool taken = indexFragmentedMp4(file.fileName(), error);
    file.seek(0);
    EXPECT_EQ(file.readAll() == bytes, !taken) << error.toStdString();
    return taken;
}

TEST(Mp4Index, LeavesWhatIsNoFragmentedFileAsItIs)
{
    std::minstd_rand random(11);
    for (int i = 0; i < 200; ++i) {
        QByteArray bytes;
        for (const char* type : {"ftyp", "moov", "moof", "mdat"}) {
            const auto size = static_cast<qsizetype>(random() % 60);
            bytes += QByteArray::fromHex("000000") + static_cast<char>(8 + size) + type;
            for (qsizetype k = 0; k < size; ++k)
                bytes += static_cast<char>(random());
        }
        EXPECT_FALSE(isIndexed(bytes));
    }
}

/// A file of one track and one fragment, with one sample in eight bytes of data.
QByteArray fragmentedFile(quint32 sampleSize, quint64 time, quint64 lastBoxSize)
{
    Mp4Writer writer;
    const auto fullBox = [&](const char* type, std::initializer_list<quint64> numbers) {
        writer.fullBox(type, 0, [&] {
            for (const quint64 number : numbers)
                writer.u32(number);
        });
    };
    writer.box("moov", [&] {
        fullBox("mvhd", {0, 0, 1000, 0});
        writer.box("trak", [&] {
            fullBox("tkhd", {0, 0, 1, 0, 0});
            writer.box("mdia", [&] { fullBox("mdhd", {0, 0, 25, 0}); });
        });
    });
    const qsizetype fragment = writer.data.size();
    writer.box("moof", [&] {
        writer.box("traf", [&] {
            fullBox("tfhd", {1});
            writer.fullBox("tfdt", 1, [&] { writer.u64(time); });
            writer.box("trun", [&] {
                const auto dataAt = static_cast<quint32>(writer.data.size() - fragment) + 24;
                for (const quint32 number : {0x201U, 1U, dataAt, sampleSize})
                    writer.u32(number);
            });
        });
    });
    writer.box("mdat", [&] { writer.u64(0); });
    writer.u32(1);
    writer.bytes("free");
    writer.u64(lastBoxSize);
    return writer.data;
}

TEST(Mp4Index, RefusesFragmentsThatNoWholeFileHas)
{
    const quint64 longest = quint64{1} << 40;
    EXPECT_TRUE(isIndexed(fragmentedFile(8, 25, 16)));
    EXPECT_TRUE(isIndexed(fragmentedFile(8, longest, 16)));
    EXPECT_TRUE(isIndexed(fragmentedFile(8, 25, ~quint64{0} - 15))); // leads back if it is signed
    EXPECT_FALSE(isIndexed(fragmentedFile(2000, 25, 16)));
    EXPECT_FALSE(isIndexed(fragmentedFile(8, longest + 1, 16)));
    EXPECT_FALSE(isIndexed(fragmentedFile(8, ~quint64{0} / 2, 16)));
}

} // namespace
