// What the reference host is made of, without an engine.

#include "live/LiveFigures.h"
#include "live/StopSignals.h"
#include "show/SwitchShow.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace tavlo::host {
namespace {

using Statistics = tagTavloOutputStatistics;

TEST(HostParts, StreamsGoWhereTheirAddressSays)
{
    struct Case
    {
        const char* address;
        bool (*fits)(const tagTavloPresentOutputParam& param); ///< null: refused
    };
    const std::vector<Case> cases{
        {"srt://host:7000?mode=listener&passphrase=a%26b&streamid=x%2Fy&latency=9",
         [](const tagTavloPresentOutputParam& p) {
             return p.peerEnabled == 1 && p.peerMode == 0 && p.peerAddress == "host" && p.peerPort == 7000 &&
                    p.peerPath == "x%2Fy" && p.peerOption == "passphrase=a%26b&latency=9";
         }},
        {"srt://[::1]:7000",
         [](const tagTavloPresentOutputParam& p) {
             return p.peerMode == 1 && p.peerAddress == "::1" && p.peerPath.isEmpty() && p.peerOption.isEmpty();
         }},
        {"udp://234.0.0.1:5000?ttl=7&localaddr=127.0.0.1",
         [](const tagTavloPresentOutputParam& p) {
             return p.multicastEnabled == 1 && p.multicastAddress == "234.0.0.1" && p.multicastPort == 5000 &&
                    p.multicastTtl == 7 && p.multicastInterface == "127.0.0.1";
         }},
        {"rtmp://host/app/key?token=1",
         [](const tagTavloPresentOutputParam& p) { return p.rtmp1Url == "rtmp://host/app/key?token=1"; }},
        {"srt://host?mode=rendezvous", nullptr},
        {"udp://host?ttl=far", nullptr},
        {"udp://host?colour=red", nullptr},
        {"rtmp://", nullptr},
    };
    for (const Case& c : cases) {
        Show show;
        QString error;
        EXPECT_EQ(streamTo(QLatin1String(c.address), show, error), c.fits != nullptr) << c.address;
        EXPECT_EQ(error.isEmpty(), c.fits != nullptr) << c.address;
        if (c.fits) {
            EXPECT_TRUE(c.fits(show.outputs.at(0).param)) << c.address;
        }
    }
}

TEST(HostParts, NamesTellNoSecrets)
{
    struct Case
    {
        const char *name, *shown, *label;
        TavloPresentSourceType type;
    };
    const std::vector<Case> cases{
        {"rtsp://me:p@ss/w?rd@camera:554/live?token=1#x", "rtsp://camera:554/live", nullptr, TavloPresentSourceTypeURL},
        {"rtmp://me:secret@host.tv/app?key=1", "rtmp://host.tv/app", "host.tv", TavloPresentSourceTypeURL},
        {"ndi:DESK (Cam 1)", "ndi:DESK (Cam 1)", "DESK (Cam 1)", TavloPresentSourceTypeURL},
        {"desktop:0,0,640x360", "desktop:0,0,640x360", "desktop:0,0,640x360", TavloPresentSourceTypeDevice},
        {"/dev/v4l/by-id/usb-cam", "/dev/v4l/by-id/usb-cam", "usb-cam", TavloPresentSourceTypeDevice},
        {"/films/a.b.mp4", "/films/a.b.mp4", "a.b", TavloPresentSourceTypeMovieList},
    };
    for (const Case& c : cases) {
        QString error;
        const QString name = QLatin1String(c.name);
        EXPECT_EQ(withoutSecrets(name), QLatin1String(c.shown));
        EXPECT_EQ(sourceNamed(name, error).type, c.type) << c.name;
        if (c.label) {
            EXPECT_EQ(labelOf(name), QLatin1String(c.label));
        }
    }
}

TEST(HostParts, EveryLossHasAnAccount)
{
    LiveFigures figures;
    figures.frames = 100;
    OutputFigures& output = figures.outputs.emplace_back();
    output.index = 2;
    output.records = output.streams = true;
    output.statistics.codedPictures = output.statistics.recordWritten = output.statistics.netWritten = 100;
    EXPECT_TRUE(lossesOf(figures).isEmpty());
    EXPECT_TRUE(faultsOf(figures, 25).isEmpty());

    quint64 number = 0, sum = 0, told = 0;
    for (quint64 Statistics::*count :
         {&Statistics::droppedPictures, &Statistics::droppedBlocks, &Statistics::encoderDropped,
          &Statistics::repeatedPictures, &Statistics::skippedPictures, &Statistics::silentSamples,
          &Statistics::skippedSamples, &Statistics::recordDropped, &Statistics::netDropped, &Statistics::viewerDropped,
          &Statistics::netReconnects}) {
        output.statistics.*count = quint64{1} << number++;
        sum += output.statistics.*count;
    }
    sum += output.missedFrames = 5;
    const QList<Loss> losses = lossesOf(figures);
    for (const Loss& loss : losses)
        told += loss.count;
    EXPECT_EQ(told, sum) << "all of them, each once";

    const auto faultAfter = [&figures](quint64 coded, quint64 written, quint32 state) {
        Statistics& s = figures.outputs[0].statistics;
        s.codedPictures = coded;
        s.recordWritten = s.netWritten = written;
        s.recordState = s.netState = state;
        return faultsOf(figures, 25).join(u'\n');
    };
    EXPECT_TRUE(faultAfter(0, 0, Statistics::Off).contains("record: no picture was coded"));
    EXPECT_TRUE(faultAfter(100, 0, Statistics::Waiting).contains("stream: nothing was written; it stood at \"WAITING"));
    EXPECT_TRUE(faultAfter(100, 90, Statistics::Waiting).contains("the disk is full"));
    figures.frames = 20;
    EXPECT_EQ(faultAfter(0, 0, Statistics::Off), QString()) << "too short to tell";
}

TEST(HostParts, TheSecondControlCEndsAtOnce)
{
    const auto press = [](int times) {
        const StopSignals stop;
        for (int i = 0; i < times; ++i)
            std::raise(SIGINT);
        std::_Exit(stop.asked() ? 9 : 8);
    };
    EXPECT_EXIT(press(0), testing::ExitedWithCode(8), "");
    EXPECT_EXIT(press(1), testing::ExitedWithCode(9), "");
    EXPECT_EXIT(press(1000), testing::ExitedWithCode(1), "");
}

} // namespace
} // namespace tavlo::host
