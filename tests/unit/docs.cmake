# docs tests: the references kept true to the compiled shell
orlith_unit_test(bridge_reference_test unit/docs/bridge_reference_test.cpp unit/docs/markdown_reference.cpp
                 unit/docs/source_literals.cpp)
