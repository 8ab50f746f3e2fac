/*
 * Tests the layer that delivers numbered messages, each with two integer parameters, to a QObject
 * receiver. Receiver registers one handler per message id, routes its event() through
 * DispatchMessageEvent and records every delivery it handles. A post only queues the message for
 * the receiver's event loop, while a notify-send or send on the receiver's own thread runs the
 * handler at once. A send from another thread blocks until the GUI thread handles it or its
 * timeout passes. RunBesideEventLoop keeps the GUI loop turning while a worker sends, and
 * cross-thread sends need that to complete.
 */
#include "platform/Event.h"
#include "platform/ThreadMessages.h"
#include "platform/WindowMessage.h"
#include "support/EventPass.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace platform;

namespace {

// Upper bound in milliseconds for waits that should end far sooner; it caps the pumping loop and
// the worker's waits, so a broken hand-over fails the test instead of hanging it.
constexpr int kLongMs = 20000;

// A GUI-thread object that takes private messages by id.
class Receiver : public QObject, public MessageDispatcher {
public:
    Receiver()
    {
        // Records each delivery, and clears onGuiThread for good once any call runs on a thread
        // other than the one that owns the receiver.
        SetMessageHandler(WM_DATA_READY, [this](std::uintptr_t w, std::intptr_t l) {
            got.push_back({WM_DATA_READY, w, l});
            onGuiThread = onGuiThread && QObject::thread() == QThread::currentThread();
            // The hand-over: the sender waits on the event passed in wParam.
            if (auto* event = reinterpret_cast<Event*>(w))
                event->Set();
            return std::intptr_t(0);
        });
        // Answers with twice lParam, so a test can tell the result came from this handler: 21
        // gives 42 and 5 gives 10.
        SetMessageHandler(WM_DIAL_QUERY_CANCEL, [this](std::uintptr_t, std::intptr_t l) {
            got.push_back({WM_DIAL_QUERY_CANCEL, 0, l});
            return l * 2;
        });
    }

    // Message events are taken by the dispatcher; every other event falls through to QObject's own
    // handling.
    bool event(QEvent* e) override { return DispatchMessageEvent(e) || QObject::event(e); }

    std::vector<ThreadMessage> got;
    bool onGuiThread = true;
};

// Runs `work` on another thread while this (the GUI) thread keeps its event
// loop turning, as the application does while measurement threads hand over.
template <class Work>
void RunBesideEventLoop(Work work)
{
    // Written by the worker and polled by the GUI thread, hence atomic.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLongMs);
    // Pumps the loop in passes of 10 ms until the work ends or kLongMs runs out; join still waits
    // for the worker afterwards.
    while (!done && std::chrono::steady_clock::now() < deadline)
        testsupport::EventPass(10);
    worker.join();
    // Delivers whatever the worker queued before it returned, such as posted messages.
    QCoreApplication::processEvents();
}

} // namespace

TEST(WindowMessageTest, PostWaitsForTheEventLoopButSendOnTheSameThreadIsImmediate)
{
    Receiver receiver;
    // A post only queues the message, so nothing is recorded until the event loop runs.
    ASSERT_TRUE(PostMessageTo(&receiver, WM_DATA_READY, 0, 1));
    EXPECT_TRUE(receiver.got.empty());
    // On the receiver's own thread a notify-send runs its handler before returning, so lParam 2 is
    // recorded first, ahead of the earlier post.
    ASSERT_TRUE(SendNotifyMessageTo(&receiver, WM_DATA_READY, 0, 2));
    ASSERT_EQ(receiver.got.size(), 1u);
    EXPECT_EQ(receiver.got[0].lParam, 2);

    EXPECT_EQ(SendMessageTo(&receiver, WM_DIAL_QUERY_CANCEL, 0, 21), 42);

    // Runs the queued post, which becomes the third entry after the notify-send and the send.
    QCoreApplication::processEvents();
    ASSERT_EQ(receiver.got.size(), 3u);
    EXPECT_EQ(receiver.got[2].lParam, 1) << "the posted message arrives last";

    // A null receiver makes both post and notify-send fail.
    EXPECT_FALSE(PostMessageTo(nullptr, WM_DATA_READY));
    EXPECT_FALSE(SendNotifyMessageTo(nullptr, WM_DATA_READY));
    std::intptr_t result = -1;
    // WM_FIND_DEVICE has no handler in Receiver; the timed send returns false and overwrites the
    // -1 in result with 0.
    EXPECT_FALSE(SendMessageTimeoutTo(&receiver, WM_FIND_DEVICE, 0, 0, 0, &result)) << "no handler for the id";
    EXPECT_EQ(result, 0);
}

TEST(WindowMessageTest, HandOverFromAWorkerThreadRunsOnTheGuiThread)
{
    Receiver receiver;
    std::vector<bool> handedOver;
    std::intptr_t answer = 0;
    bool unhandled = true;
    RunBesideEventLoop([&] {
        for (int i = 0; i < 3; ++i) {
            // The event lives on the worker's stack and the handler sets it through the pointer in
            // wParam, so Wait returning true shows the handler ran while the event still existed.
            Event done; // auto-reset, as an instrument's event
            SendNotifyMessageTo(&receiver, WM_DATA_READY, reinterpret_cast<std::uintptr_t>(&done), i);
            handedOver.push_back(done.Wait(kLongMs));
        }
        // Blocks until the GUI thread's handler returns 5 * 2.
        answer = SendMessageTo(&receiver, WM_DIAL_QUERY_CANCEL, 0, 5);
        // A timed send to an id with no handler, from another thread; it is expected to return
        // false.
        unhandled = SendMessageTimeoutTo(&receiver, WM_FIND_DEVICE, 0, 0, kLongMs);
    });
    EXPECT_EQ(handedOver, (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(receiver.onGuiThread);
    EXPECT_EQ(answer, 10);
    EXPECT_FALSE(unhandled) << "a message nobody handles still completes the send";
}

TEST(WindowMessageTest, CrossThreadSendTimesOutWhenTheEventLoopDoesNotRun)
{
    Receiver receiver;
    bool delivered = true;
    // Nothing pumps this thread's event loop while the worker waits, so the 50 ms send can only
    // time out.
    std::thread worker([&] { delivered = SendMessageTimeoutTo(&receiver, WM_DIAL_QUERY_CANCEL, 0, 1, 50); });
    worker.join();
    EXPECT_FALSE(delivered);
    // Handled late, after the sender gave up: nothing of the sender is touched.
    QCoreApplication::processEvents();
    // The message stayed queued and is still handled once the loop runs, giving one recorded
    // entry.
    EXPECT_EQ(receiver.got.size(), 1u);
}

TEST(WindowMessageTest, QObjectReachableByThreadHandleUntilItsReceiverGoes)
{
    Receiver target;
    ThreadHandle handle = 0;
    {
        // While this receiver exists its handle routes thread messages to target; the inner scope
        // ends it.
        ThreadMessageReceiver receiver(&target);
        handle = receiver.Handle();
        bool posted = false;
        // Posted from the worker and delivered to target when RunBesideEventLoop pumps the GUI
        // loop.
        RunBesideEventLoop([&] { posted = PostThreadMessage(handle, WM_DATA_READY, 0, 77); });
        EXPECT_TRUE(posted);
        ASSERT_EQ(target.got.size(), 1u);
        EXPECT_EQ(target.got[0].lParam, 77);
    }
    // With the receiver gone, posting to the same handle fails.
    EXPECT_FALSE(PostThreadMessage(handle, WM_DATA_READY));
}
