<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.10" tiledversion="1.10.2" name="tiles" tilewidth="8" tileheight="8" tilecount="8" columns="4">
 <properties><property name="kind" value="ground"/></properties>
 <image source="../tiles.png" width="32" height="16"/>
</tileset>
