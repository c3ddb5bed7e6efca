#pragma once

#include "TavloCommonModule/player/ITavloSourcePlayer.h"

#include <tavlo/ICloudTourControl.h>
#include <tavlo/InterfacePtr.h>

#include <QByteArray>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace tavlo {

/// Moves a network camera over HTTP, by the requests that its maker calls ISAPI, with the login of its stream.
///
/// A thread of its own asks, one request after the other; a movement that still waits gives way to a newer one, so that
/// a slow camera stops when it is told to. Any thread.
class CameraControl final : public Implements<CameraControl, ICloudTourControl>
{
public:
    /// \param info  a camera's record; its port is that of HTTP, but for 8000, which means HTTP's own
    explicit CameraControl(const tagTavloSourcePlayerInfo& info);
    ~CameraControl() { end(); }
    CameraControl(const CameraControl&) = delete;
    CameraControl& operator=(const CameraControl&) = delete;

    /// No request begins afterwards; one that is on its way is broken off.
    void end();

    /// Belongs to a player: it ends with the play.
    void destroy() override {}

    qint32 start() override { return 0; }
    qint32 control(qint32 operation, const qint32* value) override;

private:
    struct Request
    {
        QByteArray path;
        QByteArray body; ///< XML
        bool isMovement = false;
    };

    /// What the asking thread keeps, should the system not let it go.
    struct Asker
    {
        void run();
        bool send(const Request& request);

        // fixed after create
        QByteArray server; ///< "http://user:password@address:port"
        QByteArray name;   ///< for the log

        std::atomic<bool> ends{false};

        std::mutex lock;
        std::condition_variable changed;
        std::deque<Request> waiting; ///< guarded by lock
    };

    bool post(Request request);
    Request movement(int pan, int tilt, int zoom) const;
    Request focus(int speed) const;
    Request preset(int number, bool set) const;

    const int _channel;
    std::atomic<bool> _focuses{false};
    const std::shared_ptr<Asker> _asker;
};

} // namespace tavlo
