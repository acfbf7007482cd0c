/*
 * Turns the C++ failures of bus work into Python exceptions. RegisterErrors creates the classes at
 * import, keeps them in this file's globals and installs a translator, which pybind11 calls when a
 * bound function throws. The translator picks a class by the failure's errno and lets MakeError
 * build the instance with the failure's facts as attributes. The globals must be set before the
 * first translation, since nothing tests them for null.
 */
#include "python/PythonErrors.h"

#include <cerrno>
#include <map>

#include "python/BusFailure.h"

namespace py = pybind11;

namespace merivax_python {
namespace {

// Each of the two pointers keeps the reference it was created with; adding the class to the module
// takes another, so deleting the module's attribute does not free it.
PyObject* busErrorClass = nullptr;
PyObject* verifyErrorClass = nullptr;
// BusError joined with the OSError subclass Python gives an errno (TimeoutError for ETIMEDOUT, ...), so that
// `except TimeoutError` catches a bus time-out as it catches smbus2's.
std::map<int, PyObject*> errnoClasses;  // owned for the process's lifetime, as the module's classes are

// An errno without a joined class, such as EIO, gives plain BusError.
PyObject* ClassOfErrno(int code) {
    const auto found = errnoClasses.find(code);
    return found != errnoClasses.end() ? found->second : busErrorClass;
}

// None stands for a value that was not known, so a status of 0 stays apart from no status.
template <typename T>
py::object OrNone(const std::optional<T>& value) {
    return value ? py::object(py::int_(*value)) : py::object(py::none());
}

py::object MakeError(PyObject* cls, const BusFailure& failure) {
    const FailureInfo& info = failure.info();
    // Called with two arguments, an OSError class sets errno from the first and strerror from the
    // second.
    py::object error = py::reinterpret_borrow<py::object>(cls)(ErrnoOf(info), failure.what());
    error.attr("kind") = KindName(info);
    error.attr("library_status") = OrNone(info.libraryStatus);
    error.attr("status0") = OrNone(info.status0);
    error.attr("status1") = OrNone(info.status1);
    error.attr("slave") = OrNone(info.slave);
    error.attr("address") = OrNone(info.address);
    error.attr("bridge_text") = info.bridgeText;
    return error;
}

}  // namespace

void RegisterErrors(py::module_& module) {
    busErrorClass = PyErr_NewExceptionWithDoc(
        "merivax.BusError",
        "A failure on the bus or of the adapter: an OSError whose errno is the one smbus2 gives for the same\n"
        "failure (EREMOTEIO: no acknowledge, ETIMEDOUT, EBUSY: bus not free, EAGAIN: arbitration lost, EIO:\n"
        "incomplete, ENODEV: unplugged, EINVAL: refused, EACCES, EBADF: bus not open, ENOENT: no such adapter).\n"
        "Attributes: kind (str), library_status, status0, status1 (the bridge's bytes, or None), slave\n"
        "(7-bit), address (register or memory address, or None), bridge_text.",
        PyExc_OSError, nullptr);
    // Derived from BusError, which therefore has to exist first; a script that catches BusError
    // catches this one too.
    verifyErrorClass = PyErr_NewExceptionWithDoc(
        "merivax.VerifyError",
        "An EEPROM read back differs from what was written (errno EIO, kind 'verify_mismatch'). address is the\n"
        "first differing memory address; expected and read its two bytes; differing_bytes the count.",
        busErrorClass, nullptr);
    module.add_object("BusError", py::handle(busErrorClass));
    const py::object type = py::module_::import("builtins").attr("type");
    const std::pair<int, PyObject*> joined[] = {{ETIMEDOUT, PyExc_TimeoutError}, {ENOENT, PyExc_FileNotFoundError},
                                                {EACCES, PyExc_PermissionError}, {EAGAIN, PyExc_BlockingIOError}};
    for (const auto& [code, base] : joined) {
        const std::string name = "BusError_" + py::str(py::handle(base).attr("__name__")).cast<std::string>();
        py::dict body;
        body["__module__"] = "merivax";
        body["__doc__"] = "merivax.BusError that is also the OSError subclass Python gives its errno.";
        // Calls Python's type(name, bases, dict) to make, for example, BusError_TimeoutError.
        // BusError stands first among the bases, so its attributes are looked up before the
        // other's. release() leaves the new reference to the map.
        errnoClasses[code] = type(name, py::make_tuple(py::handle(busErrorClass), py::handle(base)), body).release().ptr();
    }
    module.add_object("VerifyError", py::handle(verifyErrorClass));

    // What none of the handlers matches leaves this function again, and pybind11 then tries its
    // other translators. The order counts: VerifyFailure also passes as a BusFailure and would
    // lose its three extra attributes in the handler below.
    py::register_exception_translator([](std::exception_ptr thrown) {
        try {
            if (thrown) std::rethrow_exception(thrown);
        } catch (const VerifyFailure& failure) {
            py::object error = MakeError(verifyErrorClass, failure);
            error.attr("differing_bytes") = failure.differingBytes;
            error.attr("expected") = failure.expected;
            error.attr("read") = failure.read;
            PyErr_SetObject(verifyErrorClass, error.ptr());
        } catch (const BusFailure& failure) {
            // The same class serves for raising and for building the instance, so that the two
            // agree.
            PyObject* cls = ClassOfErrno(ErrnoOf(failure.info()));
            PyErr_SetObject(cls, MakeError(cls, failure).ptr());
        } catch (const std::logic_error& failure) {
            // Covers std::invalid_argument as well, which is how a refusal in Simulator.fill
            // becomes a ValueError.
            PyErr_SetString(PyExc_ValueError, failure.what());
        }
    });
}

}  // namespace merivax_python
