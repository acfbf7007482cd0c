// merivax.Eeprom: a 24Cxx part on a bus, read and written whole or in part through the core's EEPROM
// commands (pages, block-select bits, the write cycle waited for).
#include <exception>

#include <pybind11/stl.h>

#include "core/EepromPlan.h"
#include "parts/EepromParts.h"
#include "python/Arguments.h"
#include "python/SmbusObject.h"

namespace py = pybind11;

namespace merivax_python {
namespace {

// Hands the command's progress to a Python callable, from the thread the bus work runs on. An exception
// of the callable cancels the command and is raised in the caller.
class CallbackProgress : public core::ProgressSink {
public:
    // The flag is held by reference and must outlive the sink; in Run both are locals and the flag
    // is declared first, so it goes last.
    CallbackProgress(py::object callback, core::CancelFlag& cancel, std::uint64_t offset, std::uint64_t total)
        : m_callback(std::move(callback)), m_cancel(cancel), m_offset(offset), m_total(total) {}
    // Runs on the work's thread. The two tests come before the interpreter's lock is taken, so a
    // command without a callable never waits for it. After an exception the callable is not called
    // again, although the work may report more progress before it sees the cancel flag.
    void Progress(std::uint64_t doneBytes, std::uint64_t) override {
        if (m_callback.is_none() || m_raised) return;
        py::gil_scoped_acquire acquire;
        try {
            // m_offset places this command within a longer job: in a verified write of 100 bytes
            // the read back has offset 100, so 30 bytes done are reported as (130, 200).
            m_callback(m_offset + doneBytes, m_total);
        } catch (...) {
            // The exception is kept here instead of passing through the core's command code; Run
            // rethrows it on the calling thread when the work ends with an exception.
            m_raised = std::current_exception();
            m_cancel.Cancel();
        }
    }
    std::exception_ptr raised() const { return m_raised; }

private:
    py::object m_callback;
    core::CancelFlag& m_cancel;
    std::uint64_t m_offset;
    std::uint64_t m_total;
    // Written on the work's thread and read by Run only after that work has ended, so it needs no
    // lock of its own.
    std::exception_ptr m_raised;
};

// What a Python Eeprom holds: a share in the bus, the index of the part in the parts table and the
// 7-bit base address. Nothing of the part's contents is kept, so each read goes to the bus again.
struct EepromObject {
    std::shared_ptr<AdapterBus> bus;
    int type = 0;
    std::uint8_t address = 0x50;

    // PartAt's result is used without a test, so type must be a valid index; the constructor takes
    // it from TypeOf, which refuses names that are not found.
    std::uint32_t size() const { return eeprom::PartAt(type)->bytes; }

    // The command run off the interpreter's lock; the callback's exception, if it raised one, wins over
    // the cancel it caused.
    template <typename Work>
    auto Run(const py::object& progress, std::uint64_t offset, std::uint64_t total, Work&& work) {
        // One flag for each run: a cancelled write leaves nothing set for the next command.
        core::CancelFlag cancel;
        // Made and dropped with the interpreter's lock held: it owns a reference to the callable.
        auto sink = std::make_unique<CallbackProgress>(progress, cancel, offset, total);
        // A share of its own keeps the bus alive until the work ends, whatever other Python
        // threads drop while the interpreter's lock is given up.
        std::shared_ptr<AdapterBus> held = bus;
        CallbackProgress* s = sink.get();
        try {
            // The work borrows cancel, the sink and the callable work from this frame. That holds
            // because RunOffTheGil does not return or throw before its task has ended.
            return RunOffTheGil(cancel, [held, &cancel, s, &work] { return work(*held, cancel, s); });
        } catch (...) {
            // A callback's exception shows up here as the core's cancellation, so it is looked for
            // first; without one the work's own failure or the keyboard interrupt goes on
            // unchanged.
            if (s->raised()) std::rethrow_exception(s->raised());
            throw;
        }
    }

    // Refuses empty ranges and those past the end. count has 64 bits, so the sum cannot wrap as a
    // 32-bit one could. On a part of 32768 bytes, start 32760 with count 8 gives 32768 and passes,
    // while count 9 is refused.
    void CheckRange(std::uint32_t start, std::uint64_t count) const {
        if (count == 0) throw py::value_error("the count must be at least 1");
        if (start + count > size())
            throw py::value_error(std::to_string(count) + " bytes from " + std::to_string(start) + " run past the end of the " +
                                  eeprom::PartAt(type)->name + " (" + std::to_string(size()) + " bytes)");
    }
};

// Turns a part name into its index in the parts table: TypeError for anything but a str,
// ValueError for a name that TypeOfName answers with a negative index.
int TypeOf(py::handle type) {
    if (!PyUnicode_Check(type.ptr())) throw py::type_error("type must be a part name such as '24C256'");
    const int index = eeprom::TypeOfName(type.cast<std::string>());
    if (index < 0) throw py::value_error("type '" + type.cast<std::string>() + "' is none of 24C01 .. 24C4096");
    return index;
}

}  // namespace

// The methods follow one pattern: Python arguments become plain C++ values while the interpreter's
// lock is held, CheckRange tests them, and only then does Run give up the lock. The functions
// handed to Run must therefore touch no Python object; the sink takes the lock itself for the
// callback.
void RegisterEeprom(py::module_& module) {
    py::class_<EepromObject>(module, "Eeprom",
                             "A 24Cxx EEPROM on a bus: Eeprom(bus, '24C256', address=0x50). Reads go in requests of\n"
                             "512 bytes, writes page by page with the part's write cycle waited for; the upper\n"
                             "memory address bits go into the slave address as the part expects.")
        .def(py::init([](SmbusObject& bus, py::handle type, py::handle address) {
                 EepromObject part;
                 // The bus is shared with the SMBus object, so the part keeps it in existence even
                 // when the script drops that object.
                 part.bus = bus.bus;
                 part.type = TypeOf(type);
                 part.address = SlaveAddress(address);
                 return part;
             }),
             py::arg("bus"), py::arg("type"), py::arg("address") = 0x50)
        .def_property_readonly("type", [](const EepromObject& e) { return std::string(eeprom::PartAt(e.type)->name); })
        .def_property_readonly("address", [](const EepromObject& e) { return e.address; }, "The 7-bit base address.")
        .def_property_readonly("size", &EepromObject::size, "Bytes of the part.")
        .def_property_readonly(
            "page_size", [](const EepromObject& e) { return eeprom::WritePageBytes(e.type); }, "Bytes a write request holds at most.")
        .def("__len__", &EepromObject::size)
        .def(
            "read",
            [](EepromObject& self, py::handle start, py::object count, py::object progress) {
                // start ends at size - 1, so the subtraction for a count of None leaves at least
                // one byte.
                const auto first = static_cast<std::uint32_t>(CheckedInt(start, "start", 0, long(self.size()) - 1));
                const std::uint32_t bytes =
                    count.is_none() ? self.size() - first
                                    : static_cast<std::uint32_t>(CheckedInt(count, "count", 0, long(self.size())));
                // A count of 0 gets through CheckedInt and is refused here, as is a count that
                // fits the part but not the room after start.
                self.CheckRange(first, bytes);
                const std::vector<std::uint8_t> data = self.Run(
                    progress, 0, bytes,
                    [&self, first, bytes](AdapterBus& bus, const core::CancelFlag& cancel, core::ProgressSink* sink) {
                        return bus.eepromRead(self.address, self.type, first, bytes, cancel, sink);
                    });
                // Built after Run has returned, when this thread holds the interpreter's lock
                // again.
                return py::bytes(reinterpret_cast<const char*>(data.data()), data.size());
            },
            py::arg("start") = 0, py::arg("count") = py::none(), py::arg("progress") = py::none(),
            "count bytes from start (None: to the end of the part), as bytes. progress(done, total) is called\n"
            "after every request, from the thread the bus work runs on; an exception it raises ends the read.")
        .def(
            "write",
            [](EepromObject& self, py::handle start, py::handle data, bool verify, py::object progress) {
                const auto first = static_cast<std::uint32_t>(CheckedInt(start, "start", 0, long(self.size()) - 1));
                // The data is taken into a vector first, so the work reads no Python object while
                // other threads run.
                const std::vector<std::uint8_t> bytes = ByteSequence(data, "data", self.size());
                self.CheckRange(first, bytes.size());
                // With verify each byte counts twice: 100 bytes give a total of 200, the write
                // reporting up to 100 and the read back going on from there.
                const std::uint64_t total = verify ? 2 * bytes.size() : bytes.size();
                self.Run(progress, 0, total,
                         [&self, first, &bytes](AdapterBus& bus, const core::CancelFlag& cancel, core::ProgressSink* sink) {
                             bus.eepromWrite(self.address, self.type, first, bytes, cancel, sink);
                         });
                if (!verify) return;
                // A failed or cancelled write has thrown by now, so the read back starts only
                // after a write that completed. It is a run of its own, with a new flag and sink,
                // and its offset continues the count.
                self.Run(progress, bytes.size(), total,
                         [&self, first, &bytes](AdapterBus& bus, const core::CancelFlag& cancel, core::ProgressSink* sink) {
                             bus.eepromVerify(self.address, self.type, first, bytes, cancel, sink);
                         });
            },
            py::arg("start"), py::arg("data"), py::arg("verify") = true, py::arg("progress") = py::none(),
            "Writes data from start; with verify, reads it back and raises merivax.VerifyError at the first\n"
            "difference. progress(done, total) counts the write, then the read back (total twice the length).")
        .def(
            "verify",
            [](EepromObject& self, py::handle start, py::handle data, py::object progress) {
                const auto first = static_cast<std::uint32_t>(CheckedInt(start, "start", 0, long(self.size()) - 1));
                const std::vector<std::uint8_t> bytes = ByteSequence(data, "data", self.size());
                self.CheckRange(first, bytes.size());
                // A verify alone is a single pass, so its progress starts at 0 and its total is
                // the plain length.
                self.Run(progress, 0, bytes.size(),
                         [&self, first, &bytes](AdapterBus& bus, const core::CancelFlag& cancel, core::ProgressSink* sink) {
                             bus.eepromVerify(self.address, self.type, first, bytes, cancel, sink);
                         });
            },
            py::arg("start"), py::arg("data"), py::arg("progress") = py::none(),
            "Reads the range back; merivax.VerifyError when it differs from data.");
}

}  // namespace merivax_python
