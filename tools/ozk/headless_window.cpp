/*
 * Queues the engine's posts until dispatch hands them to the engine, sends notes to stderr, and on
 * a settings-file read records the window placement and may reopen the engine's port.
 */
#include "headless_window.h"

#include <iostream>

void HeadlessWindow::post(int message, std::intptr_t first, std::intptr_t second) {
    queue_.push_back({message, first, second});
}

void HeadlessWindow::showNote(const std::string& text) {
    std::cerr << "ozk: " << text << "\n";
}

void HeadlessWindow::refreshAfterRead(CSetupDoc&, const SetupFileContents& read) {
    placement = {read.baseColor, read.windowLeft, read.windowTop};
    if (engine != nullptr && choosePortFromFile) {
        engine->choosePortAfterRead(read.fileVersion);
    }
}

// Messages are taken one at a time until the queue is empty, so anything posted while one is
// handled is delivered in the same call.
void HeadlessWindow::dispatch() {
    if (engine != nullptr) {
        engine->deliverPosts();
    }
    while (!queue_.empty()) {
        const Message m = queue_.front();
        queue_.pop_front();
        if (engine != nullptr) {
            engine->handleMessage(m.message, m.first, m.second);
        }
    }
}
