# Imports one exported BVH or FBX file into an empty Blender scene and reports what Blender
# made of it:
#   FPS <frames per second of the scene after the import>
#   RANGE <first frame> <last frame>                     of the imported action
#   POSE <index> <bone> <w> <x> <y> <z> <hx> <hy> <hz>   at the action's first frame + index:
#        the bone's world rotation against its rest (a quaternion) and its head in world space
#   IMPORT OK | IMPORT FAILED <reason>
# Run as: blender --background --factory-startup --python blender_export_check.py -- file index...
import sys

import bpy

arguments = sys.argv[sys.argv.index("--") + 1:]
path = arguments[0]
indexes = [int(a) for a in arguments[1:]]
bpy.ops.wm.read_factory_settings(use_empty=True)
try:
    if path.lower().endswith(".bvh"):
        # Debian's BVH importer opens the file in the "U" mode that Python 3.11 no longer has.
        from io_anim_bvh import import_bvh

        builtin_open = open
        import_bvh.open = lambda file, mode="r", *args, **kwargs: builtin_open(
            file, mode.replace("U", ""), *args, **kwargs)
        result = bpy.ops.import_anim.bvh(filepath=path, update_scene_fps=True, update_scene_duration=True)
    else:
        result = bpy.ops.import_scene.fbx(filepath=path)
except Exception as error:  # the importers raise on files they refuse
    print("IMPORT FAILED", str(error).replace("\n", " "))
    sys.exit(0)
if "FINISHED" not in result:
    print("IMPORT FAILED", result)
    sys.exit(0)

scene = bpy.context.scene
print("FPS", "%.6f" % (scene.render.fps / scene.render.fps_base))
if not bpy.data.actions:
    print("IMPORT FAILED no action")
    sys.exit(0)
first, last = bpy.data.actions[0].frame_range
print("RANGE", "%.3f" % first, "%.3f" % last)
armature = next(o for o in scene.objects if o.type == "ARMATURE")
for index in indexes:
    scene.frame_set(int(round(first)) + index)
    for bone in armature.pose.bones:
        pose = armature.matrix_world @ bone.matrix
        rest = armature.matrix_world @ bone.bone.matrix_local
        turn = pose.to_3x3().normalized().to_quaternion() @ rest.to_3x3().normalized().to_quaternion().inverted()
        head = pose.translation
        print("POSE", index, bone.name, "%.8f %.8f %.8f %.8f %.6f %.6f %.6f" %
              (turn.w, turn.x, turn.y, turn.z, head.x, head.y, head.z))
print("IMPORT OK")
