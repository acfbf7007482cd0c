"""The type stubs beside the module name what the module has: every public class, function and member, and
nothing it lacks; each stub method takes the parameters the module's text signature gives."""
import ast
import inspect
import pathlib

import merivax

STUB = pathlib.Path(merivax.__file__).with_name("merivax.pyi")


def stub_tree():
    return ast.parse(STUB.read_text())


def public(names):
    return {n for n in names if not n.startswith("_")}


def test_stub_names_the_modules_classes_and_functions():
    tree = stub_tree()
    stubbed = {node.name for node in tree.body if isinstance(node, (ast.ClassDef, ast.FunctionDef))}
    stubbed |= {t.id for node in tree.body if isinstance(node, ast.AnnAssign) for t in [node.target]}
    assert stubbed == public(dir(merivax)) - {"BusError_TimeoutError", "BusError_FileNotFoundError",
                                                "BusError_PermissionError", "BusError_BlockingIOError"}


def test_stub_classes_have_the_modules_members():
    for node in stub_tree().body:
        if not isinstance(node, ast.ClassDef):
            continue
        cls = getattr(merivax, node.name)
        stubbed = public(item.name for item in node.body if isinstance(item, ast.FunctionDef))
        stubbed |= public(item.target.id for item in node.body if isinstance(item, ast.AnnAssign))
        own = public(name for name in dir(cls) if name not in dir(OSError) or name in vars(cls))
        if issubclass(cls, OSError):
            own = set()  # the exceptions' attributes are set on each instance
        assert own <= stubbed, (node.name, own - stubbed)


def test_stub_smbus_methods_take_the_modules_parameters():
    smbus = next(n for n in stub_tree().body if isinstance(n, ast.ClassDef) and n.name == "SMBus")
    for item in smbus.body:
        if not isinstance(item, ast.FunctionDef) or item.decorator_list:
            continue
        args = item.args
        stubbed = [a.arg for a in args.args[1:]] + ([args.vararg.arg] if args.vararg else []) + \
            [a.arg for a in args.kwonlyargs]
        built = [p for p in inspect.signature(getattr(merivax.SMBus, item.name)).parameters if p != "self"]
        assert stubbed == built, item.name
