<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Torvane</name>
    <message>
        <source>Strivora</source>
        <translation>Strivora</translation>
    </message>
</context>
</TS>
