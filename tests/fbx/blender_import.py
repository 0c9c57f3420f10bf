# Imports one FBX file into an empty Blender scene and reports what Blender made of it:
#   BONE <armature> <bone> <head z in world space>   one line per bone
#   RANGE <first frame> <last frame>                  of the first action, when there is one
#   IMPORT OK | IMPORT FAILED <reason>
# Run as: blender --background --factory-startup --python blender_import.py -- file.fbx
import sys

import bpy

path = sys.argv[sys.argv.index("--") + 1]
bpy.ops.wm.read_factory_settings(use_empty=True)
try:
    result = bpy.ops.import_scene.fbx(filepath=path)
except Exception as error:  # the importer raises on files it refuses
    print("IMPORT FAILED", str(error).replace("\n", " "))
    sys.exit(0)
if "FINISHED" not in result:
    print("IMPORT FAILED", result)
    sys.exit(0)
for obj in bpy.context.scene.objects:
    if obj.type != "ARMATURE":
        continue
    for bone in obj.data.bones:
        head = obj.matrix_world @ bone.head_local
        print("BONE", obj.name, bone.name, "%.4f" % head.z)
for action in bpy.data.actions:
    first, last = action.frame_range
    print("RANGE", "%.3f" % first, "%.3f" % last)
    break
print("IMPORT OK")
