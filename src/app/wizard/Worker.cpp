#include "app/wizard/Worker.h"

#include <utility>

namespace rv {

bool Worker::Start(RunControl::Work kind, std::function<void()> work, std::function<void(bool)> ended)
{
    if (thread_.joinable())
        return false;
    loan_ = control_.Lend(kind);
    if (!loan_)
        return false;
    ended_ = std::move(ended);
    thread_ = std::thread([this, work = std::move(work)] {
        work();
        ui_.Post([this] { finished(); });
    });
    return true;
}

void Worker::finished()
{
    if (!thread_.joinable())
        return; // joined already, when the window went
    thread_.join();
    const bool closeAsked = loan_->Return();
    loan_.reset();
    if (auto ended = std::exchange(ended_, {}))
        ended(closeAsked);
}

void Worker::Join()
{
    if (!thread_.joinable())
        return;
    thread_.join();
    loan_.reset(); // handed back
    ended_ = {};
}

} // namespace rv
