"""Zarvendi on Dask: folder trees (:func:`convert_tree`) and bags of texts
(:func:`convert_bag`).

From a shell::

    python3 -m zarvendi.dask SRC DST                      # a local cluster
    python3 -m zarvendi.dask --scheduler tcp://host:8786 -f auto -t utf8 SRC DST

On a cluster, the workers open the files themselves: every worker must see SRC and DST under
the same absolute paths as the client (a shared file system), and have Python 3 with dask,
distributed, this package and libzarvendi (installed with cmake --install, or
ZARVENDI_LIBRARY set in the worker's environment).
"""

from ._tree import (FileBar, RunSettings, RunStoppedError, TreeSummary, WorkerCheckError,
                    check_workers, collect, convert_bag, convert_group, convert_tree,
                    local_client, main_module_is_safe, plan_groups, submit_tree,
                    sweep_temporaries)

__all__ = ["convert_tree", "convert_bag", "TreeSummary", "submit_tree", "collect",
           "convert_group", "plan_groups", "local_client", "check_workers", "WorkerCheckError",
           "RunStoppedError", "RunSettings", "FileBar", "main_module_is_safe",
           "sweep_temporaries"]
