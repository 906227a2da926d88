[RandomMap]
TilmUrban=yes
TilmFair=1
TilmMood=-1
TilmRoads=3
TilmWild=400
UrbanAreas=no
Seed=-9
