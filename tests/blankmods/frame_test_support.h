// Helpers of the plug-in frame tests: a fixture that clears the stand-in
// host's faults and checks that every block, description and list made during
// a test was given back, a recorder of host events, and one descriptor built
// from a row.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "blankmods/framework/frame.h"
#include "blankmods/packer/pack.h"
#include "tindra/host_support.h"

namespace frame_test {

namespace hc = TUtils::HostControl;

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        hc::reset();
        blocks_ = hc::liveBlocks();
        listDescs_ = hc::liveListDescs();
        lists_ = hc::liveParameterLists();
    }
    void TearDown() override {
        hc::reset();
        EXPECT_EQ(hc::liveBlocks(), blocks_) << "vmalloc blocks not given back";
        EXPECT_EQ(hc::liveListDescs(), listDescs_) << "parameter-list descriptions not destroyed";
        EXPECT_EQ(hc::liveParameterLists(), lists_) << "parameter lists not deleted";
    }

private:
    long blocks_ = 0, listDescs_ = 0, lists_ = 0;
};

// Records the host's events from construction to destruction.
class TraceLog {
public:
    TraceLog() { hc::setTrace(&TraceLog::record, this); }
    ~TraceLog() { hc::setTrace(nullptr, nullptr); }
    TraceLog(const TraceLog&) = delete;
    TraceLog& operator=(const TraceLog&) = delete;

    std::vector<std::pair<hc::Event, const void*>> events;

    long count(hc::Event e) const {
        long n = 0;
        for (const auto& ev : events) n += ev.first == e;
        return n;
    }
    std::vector<const void*> objects(hc::Event e) const {
        std::vector<const void*> out;
        for (const auto& ev : events)
            if (ev.first == e) out.push_back(ev.second);
        return out;
    }

private:
    static void record(void* self, hc::Event e, const void* object) {
        static_cast<TraceLog*>(self)->events.emplace_back(e, object);
    }
};

// One descriptor made from a row, in static-like storage, with its parameter
// description built as the host's first request for it would build it.
class OneType {
public:
    explicit OneType(const blankmods::catalogue::TypeEntry& row) : packed_(row) {
        std::memset(slot_.bytes, 0, sizeof slot_.bytes);
        desc = ::new (slot_.bytes) blankmods::TypeDesc(packed_.view(), packed_.view().types[0]);
        desc->description();
    }
    ~OneType() { desc->~TypeDesc(); }
    OneType(const OneType&) = delete;
    OneType& operator=(const OneType&) = delete;

    blankmods::TypeDesc* desc;

private:
    blankmods::packer::PackedCatalogue packed_;
    blankmods::DescSlot slot_;
};

}  // namespace frame_test
